#include <string>

#include "internal/dto/page_data.h"
#include "internal/services/config/config.h"
#include "internal/services/config/site.h"
#include "lib/http/context.h"
#include "lib/log/log.h"
#include "lib/view/value.h"

namespace config {
namespace {

// The failure and why its report was not sent, as one log line.
std::string UnsentReportLine(int code, const std::string& text, const errors::Error& why) {
  std::string line = "error " + std::to_string(code) + " \"" + text + "\" was not mailed: " + why.Message();
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

// Mails the report of an internal failure; a failed sending is logged with
// the failure itself, and changes nothing else. The request is suspended
// while the exchange waits on its time limits, holding no thread, so any
// number of failing requests wait at once, each for its own report.
void SendReport(const interfaces::IApp& app, http::Context& ctx, int code, const std::string& text) {
  const std::string subject = "Ошибка на сайте " + std::string(kSiteDomain);
  const std::string body = "Код: " + std::to_string(code) + "\r\nТекст: " + text;
  errors::Result<> sent = app.GetMailerService().Send(ctx, app.GetEnvService().GetAdminEmail(), subject, body);
  if (!sent) logging::Print(UnsentReportLine(code, text, sent.error()));
}

}  // namespace

http::ErrorHandler initErrorHandler(const interfaces::IApp& app) {
  return [&app](http::Context& ctx, const errors::Error& error) -> errors::Result<> {
    const int code = error.Status().value_or(500);
    dto::PageData data;
    if (code == 404) {
      data.Set("pageTitle", "Страница не найдена")
          .Set("code", 404)
          .Set("text", "Запрашиваемая вами страница не найдена");
    } else {
      data.Set("pageTitle", "Внутренняя ошибка")
          .Set("code", 500)
          .Set("text", "Внутренняя ошибка сервера, идем исправлять...");
      if (!error.Message().empty()) SendReport(app, ctx, code, error.Message());
    }
    data.Set("headTitle", kHeadTitle);
    ctx.Status(code);
    return ctx.Render("error", data, "_layout");
  };
}

}  // namespace config

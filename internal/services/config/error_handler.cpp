#include <memory>

#include "internal/dto/page_data.h"
#include "internal/services/config/config.h"
#include "internal/services/config/report_sender.h"
#include "internal/services/telemetry/counters.h"
#include "internal/site.h"
#include "lib/http/context.h"
#include "lib/view/value.h"

namespace config {

// A mailed report suspends its request while the exchange waits on its time
// limits, holding no thread, so any number of failing requests wait at once,
// each for its own report; a report past the limits is counted and its
// request answered at once.
http::ErrorHandler initErrorHandler(const interfaces::IApp& app, std::chrono::steady_clock::duration reportWindow) {
  auto reports = std::make_shared<ReportSender>(app, reportWindow);
  return [reports](http::Context& ctx, const errors::Error& error) -> errors::Result<> {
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
      if (!error.Message().empty() && reports->Report(ctx, code, error.Message()) != ReportFate::kMail) {
        ctx.Count(telemetry::kReportsCounted);
      }
    }
    data.Set("headTitle", site::kHeadTitle);
    ctx.Status(code);
    return ctx.Render("error", data, "_layout");
  };
}

}  // namespace config

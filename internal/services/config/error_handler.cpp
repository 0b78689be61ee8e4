#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "internal/dto/page_data.h"
#include "internal/services/config/config.h"
#include "internal/services/config/report_sender.h"
#include "internal/services/telemetry/counters.h"
#include "internal/site.h"
#include "lib/http/context.h"
#include "lib/view/value.h"

namespace config {

namespace {

// Routes match without regard to case, so "/Admin/tag" is the administration too.
bool InAdministration(std::string_view path) {
  constexpr std::string_view kPrefix = "/admin";
  if (path.size() < kPrefix.size()) return false;
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(path[i])) != kPrefix[i]) return false;
  }
  return path.size() == kPrefix.size() || path[kPrefix.size()] == '/';
}

// Where "try again" leads: the same page for a read; after a post, the form's
// own page, where the browser offers the kept text back.
std::string RetryAddress(const http::Context& ctx) {
  std::string address(ctx.Path());
  const http::Method method = ctx.GetMethod();
  if ((method == http::Method::Get || method == http::Method::Head) && !ctx.Query().empty()) {
    address += '?';
    address += ctx.Query();
  }
  return address;
}

}  // namespace

// A mailed report suspends its request while the exchange waits on its time
// limits, holding no thread, so any number of failing requests wait at once,
// each for its own report; a report past the limits is counted and its
// request answered at once.
http::ErrorHandler initErrorHandler(const interfaces::IApp& app, ReportWindow window) {
  auto reports = std::make_shared<ReportSender>(app, window.length, std::move(window.clock));
  return [reports](http::Context& ctx, const errors::Error& error) -> errors::Result<> {
    const int code = error.Status().value_or(500);
    if (code != 404 && !error.Message().empty() && reports->Report(ctx, code, error.Message()) != ReportFate::kMail) {
      ctx.Count(telemetry::kReportsCounted);
    }
    ctx.Status(code);
    dto::PageData data;
    if (code != 404 && InAdministration(ctx.Path())) {
      data.Set("title", "Ошибка")
          .Set("code", 500)
          .Set("pageTitle", "Внутренняя ошибка сервера")
          .Set("text",
               "Запрос не выполнен: база данных недоступна или занята другим сохранением, либо сервер "
               "не справился с запросом.")
          .Set("retry", RetryAddress(ctx));
      return ctx.Render("admin/error", data, "admin/_layout");
    }
    if (code == 404) {
      data.Set("pageTitle", "Страница не найдена")
          .Set("code", 404)
          .Set("text", "Запрашиваемая вами страница не найдена");
    } else {
      data.Set("pageTitle", "Внутренняя ошибка")
          .Set("code", 500)
          .Set("text", "Внутренняя ошибка сервера, идем исправлять...");
    }
    data.Set("headTitle", site::kHeadTitle);
    return ctx.Render("error", data, "_layout");
  };
}

}  // namespace config

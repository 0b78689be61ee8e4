#include "lib/metrics/page.h"

#include <memory>
#include <string>

#include "lib/http/context.h"
#include "lib/metrics/dashboard.h"
#include "lib/metrics/sample_json.h"
#include "lib/metrics/sampler.h"

namespace metrics {

http::Handler MetricsPage(PageSettings settings) {
  auto sampler = std::make_shared<const Sampler>(settings.period);
  auto html = std::make_shared<const std::string>(DashboardHtml(settings));
  return [sampler, html](http::Context& ctx) -> errors::Result<> {
    if (ctx.GetMethod() != http::Method::Get) {
      ctx.Set("Allow", "GET");
      return errors::Fail(errors::StatusError(405, "Method Not Allowed"));
    }
    ctx.Status(200);
    ctx.Set("Cache-Control", "no-store");
    http::Response& response = ctx.GetResponse();
    if (ctx.Get("Accept") == "application/json") {
      response.content_type = "application/json";
      ctx.SendString(SampleJson(sampler->Latest()));
    } else {
      response.content_type = "text/html; charset=utf-8";
      ctx.SendString(*html);
    }
    return {};
  };
}

}  // namespace metrics

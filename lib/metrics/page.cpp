#include "lib/metrics/page.h"

#include <algorithm>
#include <memory>
#include <string>

#include "lib/http/context.h"
#include "lib/metrics/sample_json.h"
#include "lib/metrics/sampler.h"

namespace metrics {
namespace {

// The page asks again this long after each answer, so that a fresh sample is
// usually there.
std::chrono::milliseconds PollDelay(std::chrono::milliseconds period) {
  return std::max(period - std::chrono::milliseconds(200), std::chrono::milliseconds(100));
}

}  // namespace

http::Handler MetricsPage(PageSettings settings) {
  auto sampler = std::make_shared<const Sampler>(settings.period);
  settings.data.Set(std::string(kPollDelayKey), PollDelay(settings.period).count());
  auto dashboard = std::make_shared<const PageSettings>(std::move(settings));
  return [sampler, dashboard](http::Context& ctx) -> errors::Result<> {
    if (ctx.GetMethod() != http::Method::Get) {
      ctx.Set("Allow", "GET");
      return errors::Fail(errors::StatusError(405, "Method Not Allowed"));
    }
    ctx.Set("Cache-Control", "no-store");
    if (ctx.Get("Accept") == "application/json") {
      ctx.Status(200);
      ctx.GetResponse().content_type = "application/json";
      ctx.SendString(SampleJson(sampler->Latest()));
      return {};
    }
    if (auto rendered = ctx.Render(dashboard->page, dashboard->data, dashboard->layout); !rendered) return rendered;
    ctx.Status(200);
    return {};
  };
}

}  // namespace metrics

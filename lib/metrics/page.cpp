#include "lib/metrics/page.h"

#include <algorithm>
#include <memory>
#include <string>

#include "lib/http/context.h"
#include "lib/metrics/exposition.h"
#include "lib/metrics/sample_json.h"
#include "lib/metrics/sampler.h"

namespace metrics {
namespace {

// The page asks again this long after each answer, so that a fresh sample is
// usually there.
std::chrono::milliseconds PollDelay(std::chrono::milliseconds period) {
  return std::max(period - std::chrono::milliseconds(200), std::chrono::milliseconds(100));
}

// A Prometheus scraper's Accept names text/plain with version=0.0.4 (it may
// offer other formats beside it); a person can ask with ?format=prometheus.
bool WantsExposition(std::string_view accept, std::string_view query) {
  if (query == "format=prometheus" || query.starts_with("format=prometheus&") ||
      query.find("&format=prometheus") != std::string_view::npos) {
    return true;
  }
  while (!accept.empty()) {
    const size_t comma = accept.find(',');
    std::string_view item = accept.substr(0, comma);
    accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    if (!item.starts_with("text/plain")) continue;
    if (item.find("version=0.0.4") != std::string_view::npos) return true;
  }
  return false;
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
    if (dashboard->scrape && WantsExposition(ctx.Get("Accept"), ctx.Query())) {
      ctx.Status(200);
      ctx.GetResponse().content_type = std::string(kExpositionContentType);
      ctx.SendString(dashboard->scrape());
      return {};
    }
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

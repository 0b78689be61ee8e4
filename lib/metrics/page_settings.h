#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "lib/metrics/sample.h"
#include "lib/view/value.h"

namespace metrics {

// The page data key under which the dashboard template finds how long the
// page should wait after each answer before asking again, in milliseconds.
inline constexpr std::string_view kPollDelayKey = "pollDelayMs";

// What the metrics page renders for a browser: the template `page` inside
// `layout` (none when empty), with `data` and the poll delay under
// kPollDelayKey. The template, its style and script belong to the caller.
struct PageSettings {
  std::string page;
  std::string layout;
  view::Map data{};
  std::chrono::milliseconds period = kSamplePeriod;
  // The scrape in the Prometheus text format, for a request that asks for
  // it (see MetricsPage); none: such a request gets the dashboard.
  std::function<std::string()> scrape{};
};

}  // namespace metrics

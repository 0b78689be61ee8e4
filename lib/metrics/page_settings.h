#pragma once

#include <chrono>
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
};

}  // namespace metrics

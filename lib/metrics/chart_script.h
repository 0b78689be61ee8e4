#pragma once

#include <string>
#include <string_view>

#include "lib/http/handler.h"

namespace metrics {

// Where Debian's libjs-chart.js puts its UMD build.
inline constexpr std::string_view kDebianChartScript = "/usr/share/javascript/chart.js/chart.min.js";

// Answers the charting script the dashboard loads, read once when made, as
// text/javascript with a long cache lifetime. When the file could not be
// read, every request fails with that error.
http::Handler ChartScript(std::string path = std::string(kDebianChartScript));

}  // namespace metrics

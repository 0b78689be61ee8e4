#pragma once

#include <string>

#include "lib/metrics/page_settings.h"

namespace metrics {

// The self-contained HTML dashboard: styles and script inline, charts drawn
// with the script at settings.chart_script, data polled from its own address.
std::string DashboardHtml(const PageSettings& settings);

}  // namespace metrics

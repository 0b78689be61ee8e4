#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "lib/metrics/sample.h"

namespace metrics {

struct PageLink {
  std::string href;
  std::string text;
};

// What the metrics page may be told; the defaults fit an administration area
// under /admin that also serves the chart script.
struct PageSettings {
  std::string title = "Метрики";
  std::string chart_script = "/admin/metrics/chart.js";
  std::vector<PageLink> links = {{"/admin", "Статьи"}, {"/admin/tag", "Теги"}};
  std::chrono::milliseconds period = kSamplePeriod;
};

}  // namespace metrics

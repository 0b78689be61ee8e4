#include "lib/metrics/server_metrics.h"

#include <map>
#include <string>

#include "lib/metrics/proc_reader.h"
#include "lib/metrics/proc_text.h"
#include "lib/metrics/read_file.h"

namespace metrics {

void AppendRequests(Exposition& out, const http::RequestTotals& totals) {
  // Entries that share a name (one pattern for two method sets, several
  // middlewares of one prefix) are one series.
  std::map<std::string, std::array<uint64_t, http::RequestTally::kStatusSlots>> by_route;
  for (size_t row = 0; row < totals.rows.size() && row < totals.counts.size(); ++row) {
    auto& sums = by_route[totals.rows[row]];
    for (size_t slot = 0; slot < sums.size(); ++slot) sums[slot] += totals.counts[row][slot];
  }
  out.Family("blog_http_requests_total", "counter",
             "Requests answered, by the route (or prefix*) that answered them and the status.");
  for (const auto& [route, sums] : by_route) {
    for (size_t slot = 0; slot < sums.size(); ++slot) {
      if (sums[slot] == 0) continue;
      const std::string code =
          slot < http::RequestTally::kStatuses.size() ? std::to_string(http::RequestTally::kStatuses[slot]) : "other";
      out.Sample("blog_http_requests_total", {{"route", route}, {"code", code}}, sums[slot]);
    }
  }
  out.Histogram("blog_http_request_duration_seconds",
                "Time from a request read to its response ready, in seconds.", http::RequestTally::kLatencyBounds,
                totals.latency, static_cast<double>(totals.latency_ns) / 1e9);
}

void AppendProcess(Exposition& out) {
  const SystemUnits units = CurrentUnits();
  auto stat = ReadWholeFile("/proc/self/stat");
  auto parsed = stat ? ParseProcessStat(*stat) : errors::Result<ProcessStat>(errors::Fail(stat.error()));
  if (!parsed) return;
  out.Family("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
  out.Sample("process_resident_memory_bytes", parsed->rss_pages * static_cast<uint64_t>(units.page_size));
  out.Family("process_cpu_seconds_total", "counter", "Total user and system CPU time spent in seconds.");
  out.Sample("process_cpu_seconds_total",
             static_cast<double>(parsed->cpu_ticks) / static_cast<double>(units.ticks_per_second));
}

}  // namespace metrics

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "lib/metrics/proc_text.h"
#include "lib/metrics/sample.h"

namespace metrics {

// What one round of reading /proc gave; a piece that could not be read is
// left empty and its values count as zero.
struct Readings {
  std::chrono::steady_clock::time_point taken{};
  double boot_seconds = 0;  // time since boot at the reading: the clock process start times count on
  std::optional<ProcessStat> process;
  std::optional<CpuTimes> cpu;
  std::optional<Memory> memory;
  std::optional<double> load_avg;
  std::optional<std::vector<TcpSocket>> tcp;  // IPv4 and IPv6 rows together
  std::unordered_set<uint64_t> own_sockets;   // socket inodes of the process's descriptors
};

struct SystemUnits {
  long ticks_per_second = 100;
  long page_size = 4096;
};

// The sample of `now`. CPU shares are taken since `before`; without an
// earlier reading, the process's since it started and the host's since boot.
Sample MakeSample(const Readings& now, const Readings* before, SystemUnits units);

}  // namespace metrics

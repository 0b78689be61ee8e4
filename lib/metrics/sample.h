#pragma once

#include <chrono>
#include <cstdint>

namespace metrics {

// How often the sampler reads; the dashboard polls 0.2 s sooner after each answer.
inline constexpr std::chrono::milliseconds kSamplePeriod{3000};

// One reading of the process and the host.
struct Sample {
  double pid_cpu = 0;  // the process's CPU use in percent of one core, divided by 10
  uint64_t pid_ram = 0;    // resident memory, bytes
  uint64_t pid_conns = 0;  // open TCP connections of the process
  double os_cpu = 0;       // the host's CPU use in percent, 0 to 100
  uint64_t os_ram = 0;     // used memory, bytes
  uint64_t os_total_ram = 0;
  double os_load_avg = 0;  // one-minute load average
  uint64_t os_conns = 0;   // open TCP connections of the host
  std::chrono::steady_clock::time_point taken{};
};

}  // namespace metrics

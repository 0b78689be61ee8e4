#include "lib/metrics/usage.h"

#include <unordered_set>

#include <algorithm>

namespace metrics {
namespace {

double ProcessCpuPercent(const Readings& now, const Readings* before, long ticks_per_second) {
  if (!now.process || ticks_per_second <= 0) return 0;
  const double tick = 1.0 / static_cast<double>(ticks_per_second);
  double ticks = static_cast<double>(now.process->cpu_ticks);
  double seconds = now.boot_seconds - static_cast<double>(now.process->start_ticks) * tick;
  if (before && before->process) {
    ticks -= static_cast<double>(before->process->cpu_ticks);
    seconds = now.boot_seconds - before->boot_seconds;
  }
  if (seconds <= 0 || ticks <= 0) return 0;
  return ticks * tick / seconds * 100;
}

double HostCpuPercent(const Readings& now, const Readings* before) {
  if (!now.cpu) return 0;
  CpuTimes start = before && before->cpu ? *before->cpu : CpuTimes{};
  const double busy = static_cast<double>(now.cpu->busy) - static_cast<double>(start.busy);
  const double total = static_cast<double>(now.cpu->total) - static_cast<double>(start.total);
  if (total <= 0) return 0;
  return std::clamp(busy / total * 100, 0.0, 100.0);
}

}  // namespace

Sample MakeSample(const Readings& now, const Readings* before, SystemUnits units) {
  Sample sample;
  sample.taken = now.taken;
  sample.pid_cpu = ProcessCpuPercent(now, before, units.ticks_per_second) / 10;
  if (now.process && units.page_size > 0) {
    sample.pid_ram = now.process->rss_pages * static_cast<uint64_t>(units.page_size);
  }
  sample.os_cpu = HostCpuPercent(now, before);
  if (now.memory) {
    sample.os_total_ram = now.memory->total;
    sample.os_ram = now.memory->total - std::min(now.memory->available, now.memory->total);
  }
  sample.os_load_avg = now.load_avg.value_or(0);
  if (now.tcp) {
    // The kernel's table can list a socket twice when it changes while it is
    // read; the process's own are counted once each.
    std::unordered_set<uint64_t> counted;
    for (const TcpSocket& socket : *now.tcp) {
      if (socket.state == kTcpListen) continue;
      ++sample.os_conns;
      if (now.own_sockets.contains(socket.inode) && counted.insert(socket.inode).second) ++sample.pid_conns;
    }
  }
  return sample;
}

}  // namespace metrics

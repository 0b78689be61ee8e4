#pragma once

// Parsers of the /proc texts the sampler reads. Each takes the whole text of
// one file and reads only what the sampler needs.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"

namespace metrics {

// From /proc/<pid>/stat; times in clock ticks.
struct ProcessStat {
  uint64_t cpu_ticks = 0;    // user + system time
  uint64_t start_ticks = 0;  // start time after boot
  uint64_t rss_pages = 0;
};
errors::Result<ProcessStat> ParseProcessStat(std::string_view text);

// The "cpu" line of /proc/stat, in clock ticks since boot.
struct CpuTimes {
  uint64_t busy = 0;
  uint64_t total = 0;
};
errors::Result<CpuTimes> ParseCpuTimes(std::string_view text);

// From /proc/meminfo, in bytes.
struct Memory {
  uint64_t total = 0;
  uint64_t available = 0;
};
errors::Result<Memory> ParseMemInfo(std::string_view text);

// The one-minute load average, the first field of /proc/loadavg.
errors::Result<double> ParseLoadAvg(std::string_view text);

// One row of /proc/net/tcp or /proc/net/tcp6.
inline constexpr unsigned kTcpListen = 0x0A;
struct TcpSocket {
  unsigned state = 0;
  uint64_t inode = 0;
  friend bool operator==(const TcpSocket&, const TcpSocket&) = default;
};
errors::Result<std::vector<TcpSocket>> ParseTcpTable(std::string_view text);

// The inode of a descriptor link such as "socket:[12345]"; none for links to
// anything but a socket.
std::optional<uint64_t> SocketInode(std::string_view link);

}  // namespace metrics

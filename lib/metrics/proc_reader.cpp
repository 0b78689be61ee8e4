#include "lib/metrics/proc_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "lib/metrics/read_file.h"

namespace metrics {
namespace {

// Parses a file with `parse`; empty when it cannot be read or parsed.
template <class Parse>
auto ReadParsed(const std::string& path, Parse parse) -> std::optional<typename decltype(parse(""))::value_type> {
  errors::Result<std::string> text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  auto parsed = parse(*text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// Rows of both TCP tables. A host without IPv6 has no tcp6 file, which is
// no failure.
std::optional<std::vector<TcpSocket>> ReadTcpTables() {
  std::optional<std::vector<TcpSocket>> rows = ReadParsed("/proc/net/tcp", ParseTcpTable);
  if (!rows) return std::nullopt;
  if (::access("/proc/net/tcp6", F_OK) != 0) return rows;
  std::optional<std::vector<TcpSocket>> rows6 = ReadParsed("/proc/net/tcp6", ParseTcpTable);
  if (!rows6) return std::nullopt;
  rows->insert(rows->end(), rows6->begin(), rows6->end());
  return rows;
}

std::unordered_set<uint64_t> OwnSocketInodes() {
  std::unordered_set<uint64_t> inodes;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc/self/fd"), ::closedir);
  if (!dir) return inodes;
  const int dir_fd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    char link[64];
    ssize_t n = ::readlinkat(dir_fd, entry->d_name, link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof link) continue;
    if (std::optional<uint64_t> inode = SocketInode(std::string_view(link, static_cast<size_t>(n)))) {
      inodes.insert(*inode);
    }
  }
  return inodes;
}

double BootSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

Readings ReadProc() {
  Readings readings;
  readings.taken = std::chrono::steady_clock::now();
  readings.boot_seconds = BootSeconds();
  readings.process = ReadParsed("/proc/self/stat", ParseProcessStat);
  readings.cpu = ReadParsed("/proc/stat", ParseCpuTimes);
  readings.memory = ReadParsed("/proc/meminfo", ParseMemInfo);
  readings.load_avg = ReadParsed("/proc/loadavg", ParseLoadAvg);
  readings.own_sockets = OwnSocketInodes();
  readings.tcp = ReadTcpTables();
  return readings;
}

SystemUnits CurrentUnits() {
  return SystemUnits{::sysconf(_SC_CLK_TCK), ::sysconf(_SC_PAGESIZE)};
}

}  // namespace metrics

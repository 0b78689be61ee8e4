#include "lib/metrics/proc_text.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace metrics {
namespace {

// Splits at runs of spaces and tabs.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Calls `fn` with every line of `text`, without its newline.
template <class F>
void ForEachLine(std::string_view text, F&& fn) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    fn(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::optional<uint64_t> ParseNumber(std::string_view text, int base = 10) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

errors::Error Malformed(std::string_view file, std::string_view why) {
  return errors::New("metrics: " + std::string(file) + ": " + std::string(why));
}

}  // namespace

errors::Result<ProcessStat> ParseProcessStat(std::string_view text) {
  // The command name in parentheses may hold spaces and ")" itself; the
  // fields counted below start after its last ")", with field 3 (the state).
  size_t close = text.rfind(')');
  if (close == std::string_view::npos) return errors::Fail(Malformed("stat", "no command name"));
  std::vector<std::string_view> fields = Fields(text.substr(close + 1));
  auto field = [&](size_t number) -> std::optional<uint64_t> {
    size_t index = number - 3;
    if (index >= fields.size()) return std::nullopt;
    return ParseNumber(fields[index]);
  };
  std::optional<uint64_t> utime = field(14), stime = field(15), start = field(22), rss = field(24);
  if (!utime || !stime || !start || !rss) return errors::Fail(Malformed("stat", "missing times or rss"));
  return ProcessStat{*utime + *stime, *start, *rss};
}

errors::Result<CpuTimes> ParseCpuTimes(std::string_view text) {
  std::optional<CpuTimes> times;
  bool bad = false;
  ForEachLine(text, [&](std::string_view line) {
    if (times || bad || !line.starts_with("cpu ")) return;
    std::vector<std::string_view> fields = Fields(line);
    // user nice system idle iowait irq softirq steal; the guest times that
    // may follow are already part of user and nice.
    uint64_t value[8] = {};
    size_t count = std::min<size_t>(fields.size() - 1, 8);
    if (count < 4) {
      bad = true;
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      std::optional<uint64_t> n = ParseNumber(fields[i + 1]);
      if (!n) {
        bad = true;
        return;
      }
      value[i] = *n;
    }
    const uint64_t idle = value[3] + value[4];
    const uint64_t busy = value[0] + value[1] + value[2] + value[5] + value[6] + value[7];
    times = CpuTimes{busy, busy + idle};
  });
  if (!times) return errors::Fail(Malformed("/proc/stat", bad ? "unreadable cpu line" : "no cpu line"));
  return *times;
}

errors::Result<Memory> ParseMemInfo(std::string_view text) {
  std::optional<uint64_t> total, available, free, buffers, cached;
  bool bad = false;
  ForEachLine(text, [&](std::string_view line) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view key = line.substr(0, colon);
    std::optional<uint64_t>* slot = key == "MemTotal"       ? &total
                                    : key == "MemAvailable" ? &available
                                    : key == "MemFree"      ? &free
                                    : key == "Buffers"      ? &buffers
                                    : key == "Cached"       ? &cached
                                                            : nullptr;
    if (!slot) return;
    std::vector<std::string_view> fields = Fields(line.substr(colon + 1));
    std::optional<uint64_t> kib = fields.empty() ? std::nullopt : ParseNumber(fields[0]);
    if (!kib || fields.size() != 2 || fields[1] != "kB") {
      bad = true;
      return;
    }
    *slot = *kib * 1024;
  });
  if (bad) return errors::Fail(Malformed("/proc/meminfo", "unreadable value"));
  if (!total) return errors::Fail(Malformed("/proc/meminfo", "no MemTotal"));
  // Kernels before 3.14 have no MemAvailable; estimate it as they did.
  if (!available) {
    if (!free) return errors::Fail(Malformed("/proc/meminfo", "no MemAvailable or MemFree"));
    available = *free + buffers.value_or(0) + cached.value_or(0);
  }
  return Memory{*total, std::min(*available, *total)};
}

errors::Result<double> ParseLoadAvg(std::string_view text) {
  std::vector<std::string_view> fields = Fields(text.substr(0, text.find('\n')));
  double load = -1;
  if (!fields.empty()) {
    std::string_view first = fields[0];
    auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), load, std::chars_format::fixed);
    if (ec != std::errc() || end != first.data() + first.size()) load = -1;
  }
  if (!(load >= 0)) return errors::Fail(Malformed("/proc/loadavg", "no load average"));
  return load;
}

errors::Result<std::vector<TcpSocket>> ParseTcpTable(std::string_view text) {
  std::vector<TcpSocket> sockets;
  bool bad = false;
  ForEachLine(text, [&](std::string_view line) {
    std::vector<std::string_view> fields = Fields(line);
    if (bad || fields.empty() || fields[0] == "sl") return;
    // sl local remote st tx:rx tr:when retrnsmt uid timeout inode ...
    std::optional<uint64_t> state, inode;
    if (fields.size() >= 10 && fields[0].ends_with(':')) {
      state = ParseNumber(fields[3], 16);
      inode = ParseNumber(fields[9]);
    }
    if (!state || !inode) {
      bad = true;
      return;
    }
    sockets.push_back(TcpSocket{static_cast<unsigned>(*state), *inode});
  });
  if (bad) return errors::Fail(Malformed("/proc/net/tcp", "unreadable row"));
  return sockets;
}

std::optional<uint64_t> SocketInode(std::string_view link) {
  constexpr std::string_view kPrefix = "socket:[";
  if (!link.starts_with(kPrefix) || !link.ends_with(']')) return std::nullopt;
  return ParseNumber(link.substr(kPrefix.size(), link.size() - kPrefix.size() - 1));
}

}  // namespace metrics

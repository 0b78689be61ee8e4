#include "lib/metrics/proc_text.h"

#include <gtest/gtest.h>

namespace metrics {
namespace {

struct ProcessStatCase {
  const char* text;
  std::optional<ProcessStat> expected;  // empty: refused
};

TEST(ProcTextTest, ProcessStat) {
  const ProcessStatCase cases[] = {
      {"1234 (blog) S 1 1234 1234 0 -1 4194560 500 0 0 0 150 30 7 8 20 0 9 0 88488 123456789 2048 "
       "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 5 0 0 0 0 0\n",
       ProcessStat{180, 88488, 2048}},
      // The command name may hold spaces and parentheses of its own.
      {"77 (a) b (c) R 1 77 77 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 900 100 33 0",
       ProcessStat{11, 900, 33}},
      {"1 (x) S 1 2 3", std::nullopt},
      {"1 x S 1 1 1 0 -1 0 0 0 0 0 5 6 0 0 20 0 1 0 900 100 33", std::nullopt},
      {"1 (x) S 1 1 1 0 -1 0 0 0 0 0 five 6 0 0 20 0 1 0 900 100 33", std::nullopt},
      {"", std::nullopt},
  };
  for (const ProcessStatCase& c : cases) {
    SCOPED_TRACE(c.text);
    errors::Result<ProcessStat> stat = ParseProcessStat(c.text);
    ASSERT_EQ(stat.has_value(), c.expected.has_value());
    if (!c.expected) continue;
    EXPECT_EQ(stat->cpu_ticks, c.expected->cpu_ticks);
    EXPECT_EQ(stat->start_ticks, c.expected->start_ticks);
    EXPECT_EQ(stat->rss_pages, c.expected->rss_pages);
  }
}

struct CpuTimesCase {
  const char* text;
  std::optional<CpuTimes> expected;
};

TEST(ProcTextTest, CpuTimes) {
  const CpuTimesCase cases[] = {
      // Guest times (7 and 0) are already inside user and nice; iowait is idle.
      {"cpu  100 5 50 800 20 1 2 3 7 0\ncpu0 50 2 25 400 10 1 1 2 4 0\nintr 1 2 3\n", CpuTimes{161, 981}},
      // The sum line is found wherever it stands, and cpuN lines are not it.
      {"cpu0 1 1 1 1\ncpu  2 0 0 8\n", CpuTimes{2, 10}},
      // Old kernels list only user, nice, system and idle.
      {"cpu 10 0 5 85\n", CpuTimes{15, 100}},
      {"cpu0 1 1 1 1\n", std::nullopt},
      {"cpu  1 2\n", std::nullopt},
      {"cpu  a b c d\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const CpuTimesCase& c : cases) {
    SCOPED_TRACE(c.text);
    errors::Result<CpuTimes> times = ParseCpuTimes(c.text);
    ASSERT_EQ(times.has_value(), c.expected.has_value());
    if (!c.expected) continue;
    EXPECT_EQ(times->busy, c.expected->busy);
    EXPECT_EQ(times->total, c.expected->total);
  }
}

struct MemInfoCase {
  const char* text;
  std::optional<Memory> expected;
};

TEST(ProcTextTest, MemInfo) {
  constexpr uint64_t kKiB = 1024;
  const MemInfoCase cases[] = {
      {"MemTotal:       1000 kB\nMemFree:         100 kB\nMemAvailable:    600 kB\nBuffers:          10 kB\n"
       "Cached:           50 kB\nSwapCached:      999 kB\n",
       Memory{1000 * kKiB, 600 * kKiB}},
      // Without MemAvailable: free + buffers + page cache; SwapCached is not the page cache.
      {"MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 10 kB\nCached: 50 kB\nSwapCached: 999 kB\n",
       Memory{1000 * kKiB, 160 * kKiB}},
      {"MemTotal: 1000 kB\nMemAvailable: 1200 kB\n", Memory{1000 * kKiB, 1000 * kKiB}},
      {"MemFree: 100 kB\nMemAvailable: 600 kB\n", std::nullopt},
      {"MemTotal: 1000 kB\n", std::nullopt},
      {"MemTotal: lots kB\nMemAvailable: 600 kB\n", std::nullopt},
      {"MemTotal: 1000 MB\nMemAvailable: 600 kB\n", std::nullopt},
  };
  for (const MemInfoCase& c : cases) {
    SCOPED_TRACE(c.text);
    errors::Result<Memory> memory = ParseMemInfo(c.text);
    ASSERT_EQ(memory.has_value(), c.expected.has_value());
    if (!c.expected) continue;
    EXPECT_EQ(memory->total, c.expected->total);
    EXPECT_EQ(memory->available, c.expected->available);
  }
}

TEST(ProcTextTest, LoadAvg) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"0.19 0.83 0.72 3/237 13094\n", 0.19},
      {"12.50 1.00 1.00 1/1 1", 12.5},
      {"0.00 0.01 0.05 1/90 7\n", 0.0},
      {"-1.00 0 0 1/1 1\n", std::nullopt},
      {"abc 0 0 1/1 1\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    errors::Result<double> load = ParseLoadAvg(text);
    ASSERT_EQ(load.has_value(), expected.has_value());
    if (expected) {
      EXPECT_DOUBLE_EQ(*load, *expected);
    }
  }
}

constexpr const char* kTcpHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
constexpr const char* kTcp6Header =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n";

struct TcpCase {
  std::string text;
  std::optional<std::vector<TcpSocket>> expected;
};

TEST(ProcTextTest, TcpTable) {
  const TcpCase cases[] = {
      {std::string(kTcpHeader) +
           "   0: 00000000:07E8 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 5167 1 "
           "00000000cafe7bdc 100 0 0 10 0\n"
           "   1: 020200C0:DBF6 507100CB:0050 06 00000000:00000000 03:0000167B 00000000     0        0 0 3 "
           "0000000044821cd9\n"
           "  12: 0100007F:1F90 0100007F:A2C4 01 00000000:00000000 00:00000000 00000000  1000        0 98765 1 "
           "0000000000000000 20 4 30 10 -1\n",
       std::vector<TcpSocket>{{0x0A, 5167}, {0x06, 0}, {0x01, 98765}}},
      {std::string(kTcp6Header) +
           "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A "
           "00000000:00000000 00:00000000 00000000     0        0 23456 1 0000000000000000 100 0 0 10 0",
       std::vector<TcpSocket>{{0x0A, 23456}}},
      {kTcpHeader, std::vector<TcpSocket>{}},
      {"", std::vector<TcpSocket>{}},
      {std::string(kTcpHeader) + "   1: garbage\n", std::nullopt},
      {std::string(kTcpHeader) +
           "   0: 00000000:07E8 00000000:0000 ZZ 00000000:00000000 00:00000000 00000000     0        0 5167 1\n",
       std::nullopt},
  };
  for (const TcpCase& c : cases) {
    SCOPED_TRACE(c.text);
    errors::Result<std::vector<TcpSocket>> rows = ParseTcpTable(c.text);
    ASSERT_EQ(rows.has_value(), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(*rows, *c.expected);
    }
  }
}

TEST(ProcTextTest, SocketInode) {
  const std::pair<const char*, std::optional<uint64_t>> cases[] = {
      {"socket:[12345]", 12345}, {"socket:[0]", 0},       {"pipe:[8021]", std::nullopt},
      {"socket:[]", std::nullopt}, {"socket:[12a]", std::nullopt}, {"socket:[1]x", std::nullopt},
      {"/dev/null", std::nullopt}, {"anon_inode:[eventpoll]", std::nullopt},
  };
  for (const auto& [link, expected] : cases) {
    EXPECT_EQ(SocketInode(link), expected) << link;
  }
}

}  // namespace
}  // namespace metrics

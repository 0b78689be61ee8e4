#include "lib/metrics/usage.h"

#include <gtest/gtest.h>

namespace metrics {
namespace {

constexpr SystemUnits kUnits{100, 4096};
constexpr uint64_t kGiB = uint64_t{1} << 30;

// A process that started 10 s after boot, read 30 s later with 3 s of CPU.
Readings Reading(double boot_seconds, uint64_t cpu_ticks, CpuTimes host) {
  Readings r;
  r.boot_seconds = boot_seconds;
  r.process = ProcessStat{cpu_ticks, 1000, 256};
  r.cpu = host;
  return r;
}

struct CpuCase {
  const char* name;
  Readings now;
  std::optional<Readings> before;
  double pid_cpu;
  double os_cpu;
};

TEST(UsageTest, CpuShares) {
  Readings no_process = Reading(43, 450, {400, 1600});
  no_process.process.reset();
  Readings host_only = Reading(40, 300, {100, 1000});
  host_only.process.reset();
  const CpuCase cases[] = {
      // 3 s of CPU in 30 s of life is 10 % of a core, reported as 1; the
      // host's share since boot is 400 of 1600 ticks.
      {"first reading", Reading(40, 300, {400, 1600}), std::nullopt, 1.0, 25.0},
      // 1.5 s in 3 s is 50 % of a core; the host was busy 300 of 600 ticks.
      {"since the one before", Reading(43, 450, {400, 1600}), Reading(40, 300, {100, 1000}), 5.0, 50.0},
      // Two busy cores out of four: 200 % of one core, reported as 20.
      {"more than one core", Reading(43, 900, {700, 1600}), Reading(40, 300, {100, 1000}), 20.0, 100.0},
      {"no time passed", Reading(40, 450, {100, 1000}), Reading(40, 300, {100, 1000}), 0.0, 0.0},
      {"counters went back", Reading(43, 200, {50, 900}), Reading(40, 300, {100, 1000}), 0.0, 0.0},
      {"process unreadable now", no_process, Reading(40, 300, {100, 1000}), 0.0, 50.0},
      {"process unreadable before", Reading(43, 450, {400, 1600}), host_only, 450.0 / 33 / 10, 50.0},
  };
  for (const CpuCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sample sample = MakeSample(c.now, c.before ? &*c.before : nullptr, kUnits);
    EXPECT_NEAR(sample.pid_cpu, c.pid_cpu, 1e-9);
    EXPECT_NEAR(sample.os_cpu, c.os_cpu, 1e-9);
  }
}

TEST(UsageTest, MemoryAndLoad) {
  Readings r;
  r.process = ProcessStat{0, 0, 256};
  r.memory = Memory{8 * kGiB, 3 * kGiB};
  r.load_avg = 1.25;
  Sample sample = MakeSample(r, nullptr, kUnits);
  EXPECT_EQ(sample.pid_ram, 256u * 4096u);
  EXPECT_EQ(sample.os_ram, 5 * kGiB);
  EXPECT_EQ(sample.os_total_ram, 8 * kGiB);
  EXPECT_DOUBLE_EQ(sample.os_load_avg, 1.25);
}

TEST(UsageTest, ConnectionsLeaveOutListeners) {
  Readings r;
  r.tcp = std::vector<TcpSocket>{
      {kTcpListen, 1},  // ours, listening
      {0x01, 2},        // ours, established
      {0x01, 3},        // another process's
      {0x06, 0},        // closing, no longer anyone's
      {kTcpListen, 4},  // ours, listening on IPv6
      {0x08, 5},        // ours, half closed
      {0x01, 2},        // ours again: the table changed while it was read
  };
  r.own_sockets = {1, 2, 4, 5, 77};
  Sample sample = MakeSample(r, nullptr, kUnits);
  EXPECT_EQ(sample.os_conns, 5u);
  EXPECT_EQ(sample.pid_conns, 2u);
}

TEST(UsageTest, UnreadablePiecesCountAsZero) {
  Readings r;
  r.own_sockets = {1, 2};
  Sample sample = MakeSample(r, nullptr, kUnits);
  EXPECT_EQ(sample.pid_cpu, 0);
  EXPECT_EQ(sample.pid_ram, 0u);
  EXPECT_EQ(sample.pid_conns, 0u);
  EXPECT_EQ(sample.os_cpu, 0);
  EXPECT_EQ(sample.os_ram, 0u);
  EXPECT_EQ(sample.os_total_ram, 0u);
  EXPECT_EQ(sample.os_load_avg, 0);
  EXPECT_EQ(sample.os_conns, 0u);
}

}  // namespace
}  // namespace metrics

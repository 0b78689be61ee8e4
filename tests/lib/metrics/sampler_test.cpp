#include "lib/metrics/sampler.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "lib/files/unique_fd.h"

namespace metrics {
namespace {

using namespace std::chrono_literals;

// A listening socket on a loopback address and, once Connect is called, both
// ends of one connection to it: all three belong to this process.
class Loopback {
 public:
  explicit Loopback(int family) : listener_(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)), family_(family) {
    sockaddr_storage address = Address(0);
    if (!listener_.valid() || ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_.get(), 4) != 0) {
      return;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(address).sin_port
                                    : reinterpret_cast<sockaddr_in6&>(address).sin6_port);
  }

  bool Listening() const { return port_ != 0; }

  bool Connect() {
    sockaddr_storage address = Address(port_);
    client_.emplace(::socket(family_, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(client_->get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    server_.emplace(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    return server_->valid();
  }

  void Close() {
    client_.reset();
    server_.reset();
  }

 private:
  sockaddr_storage Address(uint16_t port) const {
    sockaddr_storage address{};
    if (family_ == AF_INET) {
      auto& v4 = reinterpret_cast<sockaddr_in&>(address);
      v4.sin_family = AF_INET;
      v4.sin_port = htons(port);
      v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    } else {
      auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
      v6.sin6_family = AF_INET6;
      v6.sin6_port = htons(port);
      v6.sin6_addr = in6addr_loopback;
    }
    return address;
  }

  files::UniqueFd listener_;
  int family_;
  uint16_t port_ = 0;
  std::optional<files::UniqueFd> client_, server_;
};

// The first sample taken after `after`, waiting at
// most ten seconds.
std::optional<Sample> SampleAfter(const Sampler& sampler, std::chrono::steady_clock::time_point after) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    Sample sample = sampler.Latest();
    if (sample.taken > after) return sample;
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

TEST(SamplerTest, FirstSampleAtOnceWithSaneValues) {
  const auto before = std::chrono::steady_clock::now();
  Sampler sampler;
  const Sample sample = sampler.Latest();
  EXPECT_GE(sample.taken, before);
  EXPECT_GT(sample.pid_ram, 0u);
  EXPECT_GT(sample.os_ram, 0u);
  EXPECT_GE(sample.os_total_ram, sample.os_ram);
  EXPECT_GE(sample.os_total_ram, sample.pid_ram);
  EXPECT_GE(sample.os_cpu, 0);
  EXPECT_LE(sample.os_cpu, 100);
  EXPECT_GE(sample.pid_cpu, 0);
  EXPECT_GE(sample.os_load_avg, 0);
}

TEST(SamplerTest, SamplesEveryPeriod) {
  Sampler sampler(100ms);
  const Sample first = sampler.Latest();
  std::optional<Sample> second = SampleAfter(sampler, first.taken);
  ASSERT_TRUE(second);
  std::optional<Sample> third = SampleAfter(sampler, second->taken);
  ASSERT_TRUE(third);
  EXPECT_GE(second->taken - first.taken, 90ms);
  EXPECT_GE(third->taken - second->taken, 90ms);
}

// A thread kept busy shows as process CPU in the samples taken meanwhile:
// near one core (10 after the division), never beyond all cores. Samples
// may come slower than the period where the TCP tables are long.
TEST(SamplerTest, ProcessCpuFollowsWork) {
  Sampler sampler(100ms);
  const auto start = std::chrono::steady_clock::now();
  auto last = sampler.Latest().taken;
  double busiest = 0;
  int seen = 0;
  volatile uint64_t spin = 0;
  while (seen < 3 && std::chrono::steady_clock::now() - start < 10s) {
    for (int i = 0; i < 100000; ++i) spin = spin + 1;
    Sample sample = sampler.Latest();
    if (sample.taken == last) continue;
    last = sample.taken;
    if (sample.taken < start + 150ms) continue;
    busiest = std::max(busiest, sample.pid_cpu);
    ++seen;
  }
  ASSERT_EQ(seen, 3);
  EXPECT_GT(busiest, 5.0);
  EXPECT_LE(busiest, 10.0 * std::thread::hardware_concurrency() + 1);
}

// Listening sockets are no connections; both ends of a connection to itself
// are two of the process's, over IPv4 and, where the host has it, IPv6.
TEST(SamplerTest, CountsOwnConnectionsButNotListeners) {
  Loopback v4(AF_INET), v6(AF_INET6);
  ASSERT_TRUE(v4.Listening());
  Sampler sampler(50ms);
  EXPECT_EQ(sampler.Latest().pid_conns, 0u);

  ASSERT_TRUE(v4.Connect());
  uint64_t expected = 2;
  if (v6.Listening() && v6.Connect()) expected += 2;
  std::optional<Sample> connected = SampleAfter(sampler, std::chrono::steady_clock::now());
  ASSERT_TRUE(connected);
  EXPECT_EQ(connected->pid_conns, expected);
  EXPECT_GE(connected->os_conns, connected->pid_conns);

  v4.Close();
  v6.Close();
  std::optional<Sample> closed = SampleAfter(sampler, std::chrono::steady_clock::now());
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->pid_conns, 0u);
}

// The thread waits out its period in a way that stopping ends at once.
TEST(SamplerTest, DestroyingStopsAtOnce) {
  auto sampler = std::make_unique<Sampler>();
  const auto start = std::chrono::steady_clock::now();
  sampler.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

}  // namespace
}  // namespace metrics

#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace http {

// Requests one I/O thread answered: by the chain entry that answered them
// and their status, and how long their handling took (from the request read
// to the response ready). Only that thread writes, with relaxed stores and
// no read-modify-write, so counting costs a few plain stores; any thread may
// read.
class RequestTally {
 public:
  // Statuses counted one by one; any other counts as kOtherStatus.
  static constexpr std::array<int, 15> kStatuses = {200, 204, 301, 302, 304, 400, 401, 403,
                                                    404, 405, 413, 429, 431, 500, 503};
  static constexpr size_t kOtherStatus = kStatuses.size();
  static constexpr size_t kStatusSlots = kStatuses.size() + 1;
  // Chain entries counted one by one; entries past them share the last row.
  static constexpr size_t kRows = 96;
  // Upper bounds of the latency buckets, in seconds; one more for the rest.
  static constexpr std::array<double, 14> kLatencyBounds = {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                            0.025,  0.05,    0.1,    0.25,  0.5,    1,     5};
  static constexpr size_t kLatencySlots = kLatencyBounds.size() + 1;

  void Count(size_t row, int status, std::chrono::nanoseconds took);

  // Counters of the application's own, by number (Context::Count).
  static constexpr size_t kCounters = 8;
  void Note(size_t counter) { Bump(counters_[counter < kCounters ? counter : kCounters - 1]); }

  // Adds what this tally counted to the sums.
  void AddTo(std::vector<std::array<uint64_t, kStatusSlots>>& counts, std::array<uint64_t, kLatencySlots>& latency,
             uint64_t& latency_ns, std::array<uint64_t, kCounters>& counters) const;

 private:
  static void Bump(std::atomic<uint64_t>& counter, uint64_t by = 1) {
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
  }

  std::array<std::array<std::atomic<uint64_t>, kStatusSlots>, kRows> counts_{};
  std::array<std::atomic<uint64_t>, kLatencySlots> latency_{};
  std::atomic<uint64_t> latency_ns_{0};
  std::array<std::atomic<uint64_t>, kCounters> counters_{};
};

// The sums over every I/O thread, with each row's name.
struct RequestTotals {
  // Per chain entry the route's pattern, or a prefix entry's prefix and "*";
  // then "(none)" for requests no entry answered and "(unreadable)" for
  // those refused before the chain. Names may repeat (a pattern registered
  // for two method sets).
  std::vector<std::string> rows;
  std::vector<std::array<uint64_t, RequestTally::kStatusSlots>> counts;
  std::array<uint64_t, RequestTally::kLatencySlots> latency{};  // per bucket, not cumulative
  uint64_t latency_ns = 0;
  std::array<uint64_t, RequestTally::kCounters> counters{};
};

}  // namespace http

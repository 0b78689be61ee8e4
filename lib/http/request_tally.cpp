#include "lib/http/request_tally.h"

#include <algorithm>

namespace http {
namespace {

constexpr std::array<int64_t, RequestTally::kLatencyBounds.size()> BoundsInNanoseconds() {
  std::array<int64_t, RequestTally::kLatencyBounds.size()> bounds{};
  for (size_t i = 0; i < bounds.size(); ++i) bounds[i] = static_cast<int64_t>(RequestTally::kLatencyBounds[i] * 1e9);
  return bounds;
}
constexpr auto kBoundsNs = BoundsInNanoseconds();

size_t StatusSlot(int status) {
  for (size_t i = 0; i < RequestTally::kStatuses.size(); ++i) {
    if (RequestTally::kStatuses[i] == status) return i;
  }
  return RequestTally::kOtherStatus;
}

}  // namespace

void RequestTally::Count(size_t row, int status, std::chrono::nanoseconds took) {
  Bump(counts_[std::min(row, kRows - 1)][StatusSlot(status)]);
  const int64_t ns = std::max<int64_t>(took.count(), 0);
  const size_t bucket = static_cast<size_t>(std::lower_bound(kBoundsNs.begin(), kBoundsNs.end(), ns) - kBoundsNs.begin());
  Bump(latency_[bucket]);
  Bump(latency_ns_, static_cast<uint64_t>(ns));
}

void RequestTally::AddTo(std::vector<std::array<uint64_t, kStatusSlots>>& counts,
                         std::array<uint64_t, kLatencySlots>& latency, uint64_t& latency_ns,
                         std::array<uint64_t, kCounters>& counters) const {
  for (size_t row = 0; row < counts.size() && row < kRows; ++row) {
    for (size_t slot = 0; slot < kStatusSlots; ++slot) counts[row][slot] += counts_[row][slot].load(std::memory_order_relaxed);
  }
  for (size_t slot = 0; slot < kLatencySlots; ++slot) latency[slot] += latency_[slot].load(std::memory_order_relaxed);
  latency_ns += latency_ns_.load(std::memory_order_relaxed);
  for (size_t i = 0; i < kCounters; ++i) counters[i] += counters_[i].load(std::memory_order_relaxed);
}

}  // namespace http

#include "internal/services/cache/frequency_sketch.h"

#include <algorithm>
#include <bit>

namespace cache {
namespace {

constexpr std::size_t kMinKeys = 256;
// Four counters a key in each row: what other keys add to a counter between
// two halvings stays about 2.5.
constexpr std::size_t kCountersPerKey = 4;
constexpr unsigned kMaxCount = 255;

// Spreads the hash differently for each row, so that two keys that share a
// counter in one row rarely share it in another.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return x;
}

}  // namespace

FrequencySketch::FrequencySketch(std::size_t keys)
    : width_(std::bit_ceil(std::max(keys, kMinKeys) * kCountersPerKey)),
      sample_size_(std::uint64_t{10} * std::max(keys, kMinKeys)),
      counters_(std::make_unique<std::atomic<std::uint8_t>[]>(kRows * width_)) {}

std::size_t FrequencySketch::Slot(std::size_t hash, std::size_t row) const {
  return row * width_ + (Mix(hash + row * 0x9E3779B97F4A7C15ULL) & (width_ - 1));
}

bool FrequencySketch::Add(std::size_t hash, unsigned times) {
  for (std::size_t row = 0; row < kRows; ++row) {
    std::atomic<std::uint8_t>& counter = counters_[Slot(hash, row)];
    unsigned value = counter.load(std::memory_order_relaxed);
    if (value < kMaxCount) {
      counter.store(static_cast<std::uint8_t>(std::min(value + times, kMaxCount)), std::memory_order_relaxed);
    }
  }
  if (additions_.fetch_add(1, std::memory_order_relaxed) + 1 != sample_size_) return false;
  additions_.store(0, std::memory_order_relaxed);
  Halve();
  return true;
}

unsigned FrequencySketch::Estimate(std::size_t hash) const {
  unsigned least = kMaxCount;
  for (std::size_t row = 0; row < kRows; ++row) {
    least = std::min<unsigned>(least, counters_[Slot(hash, row)].load(std::memory_order_relaxed));
  }
  return least;
}

void FrequencySketch::Halve() {
  for (std::size_t i = 0; i < kRows * width_; ++i) {
    counters_[i].store(counters_[i].load(std::memory_order_relaxed) / 2, std::memory_order_relaxed);
  }
}

}  // namespace cache

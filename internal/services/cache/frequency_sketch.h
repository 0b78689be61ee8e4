#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace cache {

// How often each key was asked for lately, approximately: four rows of
// saturating byte counters indexed by the key's hash (a count-min sketch),
// read as the least of the four. After ten additions for each key it has
// room for, all counters are halved, so that what was asked for long ago counts less
// than what is asked for now. Additions from many threads at once may lose
// a count now and then; nothing else is shared, so it needs no lock.
class FrequencySketch {
 public:
  // Room for about `keys` distinct keys before collisions blur them.
  explicit FrequencySketch(std::size_t keys);

  // Counts `times` requests for the key of hash `hash`. True when this
  // addition halved the counters.
  bool Add(std::size_t hash, unsigned times = 1);

  // The key's count, at most 255.
  unsigned Estimate(std::size_t hash) const;

  // The heap the counters take.
  std::size_t Bytes() const { return kRows * width_; }

 private:
  static constexpr std::size_t kRows = 4;

  std::size_t Slot(std::size_t hash, std::size_t row) const;
  void Halve();

  const std::size_t width_;  // a power of two
  const std::uint64_t sample_size_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> counters_;
  std::atomic<std::uint64_t> additions_{0};
};

}  // namespace cache

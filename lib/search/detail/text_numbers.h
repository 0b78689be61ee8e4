#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace search::detail {

// Distinct texts numbered 0, 1, ... in the order first added: one block of
// text and an open-addressing table of (hash, number) pairs, so that a
// lookup touches one slot and one text, where a node-based map would chase
// a bucket, a node and a string.
class TextNumbers {
 public:
  // The text's number, and whether it was new.
  std::pair<uint32_t, bool> Add(std::string_view text);
  std::optional<uint32_t> Find(std::string_view text) const;
  std::string_view Text(uint32_t number) const {
    return std::string_view(chars_).substr(starts_[number], starts_[number + 1] - starts_[number]);
  }
  uint32_t size() const { return static_cast<uint32_t>(starts_.size() - 1); }
  // Room for `count` texts without growing the table.
  void Reserve(std::size_t count);
  // Gives back what the text block and offsets hold beyond their size.
  void ShrinkToFit() {
    chars_.shrink_to_fit();
    starts_.shrink_to_fit();
  }
  std::size_t MemoryBytes() const {
    return chars_.capacity() + starts_.capacity() * sizeof(uint64_t) + slots_.capacity() * sizeof(Slot);
  }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t number = kEmpty;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;

  // The slot holding the text, or the empty one where it would go.
  std::size_t SlotOf(std::string_view text, uint32_t hash) const;
  void Grow();

  std::string chars_;
  std::vector<uint64_t> starts_ = {0};  // per number, then the end
  std::vector<Slot> slots_ = std::vector<Slot>(64);
};

}  // namespace search::detail

#include "lib/search/detail/text_numbers.h"

#include <functional>

namespace search::detail {
namespace {

uint32_t HashOf(std::string_view text) {
  const std::size_t h = std::hash<std::string_view>{}(text);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

std::size_t TextNumbers::SlotOf(std::string_view text, uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.number == kEmpty || (slot.hash == hash && Text(slot.number) == text)) return i;
  }
}

std::pair<uint32_t, bool> TextNumbers::Add(std::string_view text) {
  const uint32_t hash = HashOf(text);
  std::size_t i = SlotOf(text, hash);
  if (slots_[i].number != kEmpty) return {slots_[i].number, false};
  const uint32_t number = size();
  chars_.append(text);
  starts_.push_back(chars_.size());
  slots_[i] = {hash, number};
  // At most half full, so that probes stay short.
  if (2 * (static_cast<std::size_t>(number) + 1) > slots_.size()) Grow();
  return {number, true};
}

std::optional<uint32_t> TextNumbers::Find(std::string_view text) const {
  const Slot& slot = slots_[SlotOf(text, HashOf(text))];
  if (slot.number == kEmpty) return std::nullopt;
  return slot.number;
}

void TextNumbers::Reserve(std::size_t count) {
  starts_.reserve(count + 1);
  while (slots_.size() < 2 * count) Grow();
}

void TextNumbers::Grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.number == kEmpty) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].number != kEmpty) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

}  // namespace search::detail

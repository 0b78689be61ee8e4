#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "lib/search/detail/text_numbers.h"

namespace search::detail {

// A stem near a word: its number and how many edits away.
struct NearStem {
  uint32_t stem;
  uint32_t edits;
};

// The stems of a dictionary in byte order (which is code point order in
// UTF-8), for the stems near a misspelt word and those starting with a
// prefix. Holds only the order: four bytes a stem.
//
// Near walks the sorted stems as the trie they spell: the edit distance
// table of a stem shares its rows with the stem before for the letters both
// start with, and as soon as a row holds nothing within the allowed edits,
// every stem starting with those letters is skipped.
class StemOrder {
 public:
  StemOrder() = default;
  explicit StemOrder(const TextNumbers& stems);

  // The stems within `max_edits` of `word` (code points) by restricted
  // Damerau–Levenshtein distance: a letter inserted, deleted or replaced,
  // or two neighbours swapped, each one edit. Appends to `out` in stem order.
  void Near(const TextNumbers& stems, std::u32string_view word, uint32_t max_edits, std::vector<NearStem>& out) const;

  // The numbers of the stems starting with `prefix`, in byte order.
  std::span<const uint32_t> StartingWith(const TextNumbers& stems, std::string_view prefix) const;

  std::size_t MemoryBytes() const { return order_.capacity() * sizeof(uint32_t); }

 private:
  std::vector<uint32_t> order_;  // stem numbers by their text
};

// The restricted Damerau–Levenshtein distance of two words: what Near
// measures, for one pair.
uint32_t EditDistance(std::u32string_view a, std::u32string_view b);

// A word's code points; invalid UTF-8 reads as U+FFFD.
std::u32string CodePointsOf(std::string_view text);

}  // namespace search::detail

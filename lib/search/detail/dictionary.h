#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/search/detail/stem_order.h"
#include "lib/search/detail/stemmer.h"
#include "lib/search/detail/text_numbers.h"

namespace search::detail {

// Stems to term ids, several stems to one term where the index joined them.
class Dictionary {
 public:
  Dictionary() = default;
  // terms[n] is the term of stems.Text(n), the stem numbered n.
  Dictionary(TextNumbers stems, std::vector<uint32_t> terms)
      : stems_(std::move(stems)), terms_(std::move(terms)), order_(stems_) {
    stems_.ShrinkToFit();
    terms_.shrink_to_fit();
  }

  std::optional<uint32_t> Find(std::string_view stem) const;
  // The stem's term, else the term of its second stem; nothing for an empty
  // key (a word too long to be indexed).
  std::optional<uint32_t> Find(const TermKey& key) const;

  std::string_view Stem(uint32_t number) const { return stems_.Text(number); }
  uint32_t TermOf(uint32_t number) const { return terms_[number]; }
  // Stems within `max_edits` of `word`, and stems starting with `prefix`
  // (see StemOrder).
  void Near(std::u32string_view word, uint32_t max_edits, std::vector<NearStem>& out) const {
    order_.Near(stems_, word, max_edits, out);
  }
  std::span<const uint32_t> StartingWith(std::string_view prefix) const { return order_.StartingWith(stems_, prefix); }
  std::size_t size() const { return terms_.size(); }
  std::size_t MemoryBytes() const {
    return stems_.MemoryBytes() + terms_.capacity() * sizeof(uint32_t) + order_.MemoryBytes();
  }

 private:
  TextNumbers stems_;
  std::vector<uint32_t> terms_;  // per stem number
  StemOrder order_;
};

}  // namespace search::detail

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/search/detail/dictionary.h"
#include "lib/search/detail/postings.h"
#include "lib/search/search.h"

namespace search::detail {

// BM25's constants.
inline constexpr double kK1 = 1.2;
inline constexpr double kB = 0.75;

inline constexpr std::size_t kSurfaceForms = 6;

struct TermPrefix {
  uint32_t stem;    // in the dictionary
  uint32_t length;  // bytes
};

// Documents are numbered 0..n-1 in the order given; terms 0..m-1.
struct IndexData {
  std::vector<Field> fields;
  std::vector<int64_t> ids;  // per document
  // Words per text of each field, on average: what the length norms are
  // measured against.
  std::vector<double> averages;
  // What BM25 takes from a text's length: k1 · (1 − b + b · words / the
  // field's average words), at [document * fields.size() + field].
  std::vector<float> length_norms;
  Dictionary dictionary;
  std::vector<uint32_t> document_counts;  // per term
  // Per term: every word of the term starts with these bytes of one of its
  // stems. Russian stems are prefixes of their words, and a joined stem a
  // prefix of the other, so that is the term's shortest stem; English stems
  // may end otherwise than their words ("happy", "happi"), so only their
  // first letter.
  std::vector<TermPrefix> prefixes;
  // Per term, the kSurfaceForms forms of its words the texts hold most
  // often, most frequent first, joined by spaces: how a corrected query
  // shows the term. At [surface_starts[term], surface_starts[term + 1]).
  std::string surface_chars;
  std::vector<uint32_t> surface_starts;
  std::vector<uint64_t> document_starts;  // per term, then the end
  std::vector<uint64_t> position_starts;  // per term, then the end
  std::vector<uint8_t> document_bytes, position_bytes;

  std::string_view Prefix(uint32_t term) const {
    return dictionary.Stem(prefixes[term].stem).substr(0, prefixes[term].length);
  }

  std::string_view Surface(uint32_t term) const {
    return std::string_view(surface_chars).substr(surface_starts[term], surface_starts[term + 1] - surface_starts[term]);
  }

  PostingCursor Cursor(uint32_t term) const {
    return PostingCursor(std::span<const uint8_t>(document_bytes).subspan(
                             document_starts[term], document_starts[term + 1] - document_starts[term]),
                         position_bytes.data() + position_starts[term], fields.size());
  }
};

}  // namespace search::detail

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/search/detail/stemmer.h"
#include "lib/search/search.h"

namespace search::detail {

// Queries use at most this many words; later ones are dropped.
inline constexpr std::size_t kMaxQueryWords = 32;

struct QueryWord {
  TermKey key;
  uint32_t offset = 0;  // position after the clause's first word
  std::string folded;
  Script script = Script::kOther;
  std::size_t letters = 0;           // code points of the folded word
  std::size_t begin = 0, end = 0;    // bytes of the query text
};

// A word or a phrase; the words of a phrase follow one another at their
// offsets (stop words inside keep their place), in one field.
struct Clause {
  std::vector<QueryWord> words;
  bool excluded = false;
};

struct Query {
  std::vector<Clause> clauses;
  QueryStatus status = QueryStatus::kEmpty;
};

// Reads a query. Never fails: whatever is not a word separates words.
//   word           documents must hold it
//   "a phrase"     the words in this order, next to each other
//   -word -"a b"   documents must not hold it
// Words joined by punctuation ("кто-то", "std::vector") are a phrase. An
// unclosed quote runs to the end; quotes are " « » “ ” „.
Query ParseQuery(std::string_view text, Stemmer& stemmer);

}  // namespace search::detail

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lib/search/detail/word_reader.h"

struct sb_stemmer;

namespace search::detail {

// Snowball's Russian and English stemmers. Not thread-safe: each build,
// query and snippet makes its own.
class Stemmer {
 public:
  Stemmer();

  // The stem of a folded word: Russian for Cyrillic words, English for Latin
  // ones, the word itself otherwise. Valid until the next call.
  std::string_view Stem(std::string_view folded, Script script);

 private:
  struct Free {
    void operator()(sb_stemmer* stemmer) const noexcept;
  };
  std::unique_ptr<sb_stemmer, Free> russian_, english_;
};

// What a word is looked up by in the index. Snowball's Russian stemmer takes
// some noun endings for verb ones: it cuts "канал" and "канала" to "кана" but
// "каналы" and "каналах" to "канал", "режим" to "реж" but "режимы" to
// "режим". So a Cyrillic stem ending in a consonant is stemmed once more, and
// the index joins the two stems ("канал" with "кана") into one term.
struct TermKey {
  std::string stem;
  std::string restem;  // empty when the stem is not stemmed again or stays as it is
};

TermKey KeyOf(std::string_view folded, Script script, Stemmer& stemmer);

}  // namespace search::detail

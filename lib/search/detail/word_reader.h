#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace search::detail {

// Which stemmer a word goes to.
enum class Script : uint8_t { kOther, kLatin, kCyrillic };

// Longer words take a position but are never indexed or matched.
inline constexpr std::size_t kMaxWordLetters = 64;

struct Word {
  std::size_t begin = 0, end = 0;            // bytes of the text
  std::size_t char_begin = 0, char_end = 0;  // the same as code point counts
  uint32_t position = 0;                     // words before this one in the text
  std::string_view folded;                   // valid until the next Next()
  Script script = Script::kOther;            // Cyrillic if any letter is, else Latin if any is
  bool too_long = false;
  bool joined = false;  // made by the index of two hyphenated words, never by the reader
};

// Splits UTF-8 text into words: runs of letters and digits (any script), with
// combining marks and soft hyphens inside a word kept in it. The folded form
// is case-folded, reads "ё" as "е", turns "и" with a combining breve into
// "й" and drops the other marks (stress accents), and the loan words spelt
// with "э" or "е" read with "е" (see spellings.h). Everything else, invalid
// UTF-8 included, separates words.
class WordReader {
 public:
  explicit WordReader(std::string_view text) : text_(text) {}

  bool Next(Word& word);

 private:
  void Append(char32_t c);

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t chars_ = 0;
  uint32_t position_ = 0;
  char folded_[kMaxWordLetters * 4];
  std::size_t folded_size_ = 0;
};

}  // namespace search::detail

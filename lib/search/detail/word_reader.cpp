#include "lib/search/detail/word_reader.h"

#include <array>

#include <unicode/uchar.h>

#include "lib/search/detail/code_points.h"
#include "lib/search/detail/spellings.h"

namespace search::detail {
namespace {

enum class Kind { kSeparator, kLetter, kMark, kIgnorable };

constexpr char32_t kSoftHyphen = 0xAD;
constexpr char32_t kCombiningBreve = 0x306;
constexpr char32_t kCyrillicIe = 0x435, kCyrillicIo = 0x451, kCyrillicCapitalIo = 0x401;

// Everything but ASCII and the Russian alphabet.
[[gnu::noinline]] Kind RareKindOf(char32_t c) {
  // Cyrillic, without asking ICU: letters but for a thousands sign and the
  // combining marks U+0483..U+0489.
  if (c >= 0x400 && c <= 0x4FF) {
    if (c <= 0x481 || c >= 0x48A) return Kind::kLetter;
    return c == 0x482 ? Kind::kSeparator : Kind::kMark;
  }
  if (c == kNotUtf8) return Kind::kSeparator;
  if (c == kSoftHyphen) return Kind::kIgnorable;
  const auto u = static_cast<UChar32>(c);
  if (u_isalnum(u)) return Kind::kLetter;
  switch (u_charType(u)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
      return Kind::kMark;
    default:
      return Kind::kSeparator;
  }
}

inline Kind KindOf(char32_t c) {
  if (c < 0x80) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alnum ? Kind::kLetter : Kind::kSeparator;
  }
  if (c >= 0x410 && c <= 0x44F) return Kind::kLetter;  // А..я
  return RareKindOf(c);
}

[[gnu::noinline]] char32_t RareFold(char32_t c) {
  if (c == kCyrillicIo || c == kCyrillicCapitalIo) return kCyrillicIe;
  auto folded = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
  return folded == kCyrillicIo ? kCyrillicIe : folded;
}

inline char32_t Fold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А..Я
  if (c >= 0x430 && c <= 0x44F) return c;         // а..я
  return RareFold(c);
}

bool IsCyrillic(char32_t c) { return c >= 0x400 && c <= 0x52F; }
bool IsLatin(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF);
}

// ASCII: 0 a separator, 1 a digit, 2 a letter.
constexpr auto kAscii = [] {
  std::array<uint8_t, 128> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = 1;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = table[c - 'a' + 'A'] = 2;
  return table;
}();

}  // namespace

inline void WordReader::Append(char32_t c) {
  char* out = folded_ + folded_size_;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    folded_size_ += 1;
  } else if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    folded_size_ += 2;
  } else if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    folded_size_ += 3;
  } else {
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    folded_size_ += 4;
  }
}

bool WordReader::Next(Word& word) {
  const std::size_t size = text_.size();
  while (at_ < size) {
    const auto byte = static_cast<unsigned char>(text_[at_]);
    if (byte < 0x80) {
      if (kAscii[byte] != 0) break;
      ++at_;
      ++chars_;
      continue;
    }
    CodePoint cp = DecodeAt(text_, at_);
    if (KindOf(cp.value) == Kind::kLetter) break;
    at_ += cp.length;
    ++chars_;
  }
  if (at_ >= size) return false;

  word.begin = at_;
  word.char_begin = chars_;
  folded_size_ = 0;
  std::size_t letters = 0;
  bool cyrillic = false, latin = false;
  while (at_ < size) {
    const auto byte = static_cast<unsigned char>(text_[at_]);
    // ASCII and the Russian alphabet but "ё" on bytes, most of any text.
    if (byte < 0x80) {
      const uint8_t kind = kAscii[byte];
      if (kind == 0) break;
      if (++letters <= kMaxWordLetters) {
        folded_[folded_size_++] = static_cast<char>(kind == 2 ? byte | 0x20 : byte);
        latin = latin || kind == 2;
      }
      ++at_;
      ++chars_;
      continue;
    }
    if ((byte == 0xD0 || byte == 0xD1) && at_ + 1 < size) {
      const auto next = static_cast<unsigned char>(text_[at_ + 1]);
      const bool lower = (byte == 0xD0 && next >= 0xB0 && next <= 0xBF) || (byte == 0xD1 && next >= 0x80 && next <= 0x8F);
      const bool upper = byte == 0xD0 && next >= 0x90 && next <= 0xAF;
      if (lower || upper) {
        if (++letters <= kMaxWordLetters) {
          if (lower) {
            folded_[folded_size_++] = static_cast<char>(byte);
            folded_[folded_size_++] = static_cast<char>(next);
          } else if (next <= 0x9F) {  // А..П (D0 90..9F) to а..п (D0 B0..BF)
            folded_[folded_size_++] = static_cast<char>(0xD0);
            folded_[folded_size_++] = static_cast<char>(next + 0x20);
          } else {  // Р..Я (D0 A0..AF) to р..я (D1 80..8F)
            folded_[folded_size_++] = static_cast<char>(0xD1);
            folded_[folded_size_++] = static_cast<char>(next - 0x20);
          }
          cyrillic = true;
        }
        at_ += 2;
        ++chars_;
        continue;
      }
    }
    CodePoint cp = DecodeAt(text_, at_);
    Kind kind = KindOf(cp.value);
    if (kind == Kind::kSeparator) break;
    if (kind == Kind::kLetter) {
      if (++letters <= kMaxWordLetters) {
        char32_t f = Fold(cp.value);
        cyrillic = cyrillic || IsCyrillic(f);
        latin = latin || IsLatin(f);
        Append(f);
      }
    } else if (kind == Kind::kMark && cp.value == kCombiningBreve && folded_size_ >= 2 &&
               folded_[folded_size_ - 2] == '\xD0' && folded_[folded_size_ - 1] == '\xB8') {
      folded_[folded_size_ - 1] = '\xB9';  // "и" (D0 B8) with a breve is "й" (D0 B9)
    }
    at_ += cp.length;
    ++chars_;
  }
  word.end = at_;
  word.char_end = chars_;
  word.position = position_++;
  JoinSpellings(folded_, folded_size_);
  word.folded = std::string_view(folded_, folded_size_);
  word.script = cyrillic ? Script::kCyrillic : latin ? Script::kLatin : Script::kOther;
  word.too_long = letters > kMaxWordLetters;
  return true;
}

}  // namespace search::detail

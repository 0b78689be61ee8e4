#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace search::detail {

// What a byte that starts no valid UTF-8 sequence reads as.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

struct CodePoint {
  char32_t value;
  std::size_t length;  // bytes, at least 1
};

// Sequences of three and four bytes, and every invalid one.
CodePoint DecodeLongAt(std::string_view text, std::size_t at);

// The code point at byte `at` (< text.size()). Overlong forms, surrogates,
// values past U+10FFFF and cut sequences read as kNotUtf8 one byte long, so
// any input is read to its end.
inline CodePoint DecodeAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  // Two bytes: all of Cyrillic.
  if (lead >= 0xC2 && lead <= 0xDF && at + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if ((next & 0xC0) == 0x80) return {static_cast<char32_t>((lead & 0x1F) << 6 | (next & 0x3F)), 2};
  }
  return DecodeLongAt(text, at);
}

}  // namespace search::detail

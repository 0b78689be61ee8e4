#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace strings {

// One character read from UTF-8 text.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;  // bytes, 1 to 4; 0 when the bytes were no character
};

// The character that starts at byte `at` (< text.size()), read strictly as
// RFC 3629 says: overlong forms, surrogates, values above U+10FFFF, lead
// bytes 0xC0, 0xC1 and 0xF5 to 0xFF, stray continuation bytes and sequences
// cut short by the end of the text are no character (length 0).
Utf8Char DecodeUtf8(std::string_view text, std::size_t at);

// Appends the UTF-8 form of `code`, which is a Unicode scalar value.
void AppendUtf8(std::string& out, char32_t code);

// Whether the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// The largest length of at most `limit` bytes at which a character of well-
// formed text begins or the text ends: never inside a character.
std::size_t Utf8Boundary(std::string_view text, std::size_t limit);

}  // namespace strings

#include "lib/strings/trim.h"

#include <cstdint>

namespace strings {
namespace {

bool IsSpace(char32_t c) {
  switch (c) {
    case U'\t': case U'\n': case U'\v': case U'\f': case U'\r': case U' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Decodes the code point that starts at text[i]; returns its length, or 0 when
// the bytes there are not well-formed UTF-8 (those never count as space).
size_t DecodeAt(std::string_view text, size_t i, char32_t& out) {
  auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) { out = b; return 1; }
  size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (len == 0 || i + len > text.size()) return 0;
  char32_t c = b & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    auto cont = static_cast<unsigned char>(text[i + k]);
    if ((cont & 0xC0) != 0x80) return 0;
    c = (c << 6) | (cont & 0x3F);
  }
  out = c;
  return len;
}

}  // namespace

std::string_view TrimSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    char32_t c = 0;
    size_t len = DecodeAt(text, begin, c);
    if (len == 0 || !IsSpace(c)) break;
    begin += len;
  }
  size_t end = text.size();
  while (end > begin) {
    // Step back to the first byte of the last code point.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    char32_t c = 0;
    size_t len = DecodeAt(text, start, c);
    if (len != end - start || !IsSpace(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace strings

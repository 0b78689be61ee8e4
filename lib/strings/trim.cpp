#include "lib/strings/trim.h"

#include <algorithm>

#include "lib/strings/utf8.h"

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

}  // namespace

std::string_view TrimSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Char c = DecodeUtf8(text, begin);
    if (c.length == 0 || !IsSpace(c.code)) break;
    begin += c.length;
  }
  size_t end = text.size();
  while (end > begin) {
    // The first byte of the last character.
    const size_t start = std::max(begin, Utf8Boundary(text, end - 1));
    const Utf8Char c = DecodeUtf8(text, start);
    if (c.length != end - start || !IsSpace(c.code)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace strings

#include "internal/helpers/xml/xml_text.h"

#include <cstddef>

namespace helpers {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool InRange(std::string_view s, std::size_t i, unsigned char low, unsigned char high) {
  if (i >= s.size()) return false;
  auto c = static_cast<unsigned char>(s[i]);
  return c >= low && c <= high;
}

// The length of the well-formed UTF-8 sequence that starts at s[i] (a byte
// of 0x80 or more), or 0 when there is none: no overlong forms, surrogates or
// code points past U+10FFFF.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  auto lead = static_cast<unsigned char>(s[i]);
  if (lead >= 0xC2 && lead <= 0xDF) return InRange(s, i + 1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return InRange(s, i + 1, low, high) && InRange(s, i + 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return InRange(s, i + 1, low, high) && InRange(s, i + 2, 0x80, 0xBF) && InRange(s, i + 3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

bool IsForbiddenControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// U+FFFE or U+FFFF, which XML excludes from its characters.
bool IsNonCharacter(std::string_view s, std::size_t i) {
  return s.substr(i, 2) == "\xEF\xBF" && InRange(s, i + 2, 0xBE, 0xBF);
}

}  // namespace

std::string XmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t run = 0;  // start of the bytes not yet copied, all of them kept
  std::size_t i = 0;
  auto skip = [&](std::size_t length, std::string_view instead) {
    out.append(text.substr(run, i - run)).append(instead);
    i += length;
    run = i;
  };
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (IsForbiddenControl(c)) {
        skip(1, {});
      } else {
        ++i;
      }
      continue;
    }
    std::size_t length = SequenceLength(text, i);
    if (length == 0) {
      skip(1, kReplacement);
    } else if (length == 3 && IsNonCharacter(text, i)) {
      skip(3, {});
    } else {
      i += length;
    }
  }
  out.append(text.substr(run));
  return out;
}

}  // namespace helpers

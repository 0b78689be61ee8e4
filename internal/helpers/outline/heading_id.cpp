#include "internal/helpers/outline/heading_id.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace helpers {
namespace {

constexpr std::size_t kMaxIDBytes = 64;

// Lower-case Russian letters а..я, in alphabetical order.
constexpr std::array<std::string_view, 32> kRussian = {
    "a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o", "p",
    "r", "s", "t", "u", "f", "h", "ts", "ch", "sh", "sch", "", "y", "", "e", "yu", "ya",
};

// The Latin spelling of a lower-case letter or digit; empty for the other
// letters, which an id leaves out.
std::string_view Latin(UChar32 c, char& ascii) {
  if (c < 0x80) {
    ascii = static_cast<char>(c);
    return {&ascii, 1};
  }
  if (c >= 0x430 && c <= 0x44F) return kRussian[static_cast<std::size_t>(c - 0x430)];
  switch (c) {
    case 0x451: return "e";   // ё
    case 0x456: return "i";   // і
    case 0x457: return "yi";  // ї
    case 0x454: return "ye";  // є
    case 0x491: return "g";   // ґ
    case 0x45E: return "u";   // ў
    default: return {};
  }
}

}  // namespace

std::string HeadingID(std::string_view text) {
  std::string id;
  bool gap = false;  // a separator since the last letter
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0 || !u_isalnum(c)) {
      // Stress marks and soft hyphens sit inside words; the rest parts them.
      if (c < 0 || !(c == 0xAD || (U_GET_GC_MASK(c) & U_GC_M_MASK))) gap = true;
      continue;
    }
    char ascii = 0;
    std::string_view latin = Latin(u_tolower(c), ascii);
    if (latin.empty()) continue;
    const std::size_t needed = latin.size() + (gap && !id.empty() ? 1 : 0);
    if (id.size() + needed > kMaxIDBytes) {
      // A word the limit cuts is left out, unless it is the only one.
      if (!gap && id.find('-') != std::string::npos) id.erase(id.rfind('-'));
      break;
    }
    if (gap && !id.empty()) id += '-';
    gap = false;
    id += latin;
  }
  return id.empty() ? "section" : id;
}

std::string UniqueID(std::string id, std::set<std::string, std::less<>>& taken) {
  if (!taken.contains(id)) {
    taken.insert(id);
    return id;
  }
  for (int n = 2;; ++n) {
    std::string numbered = id + "-" + std::to_string(n);
    if (!taken.contains(numbered)) {
      taken.insert(numbered);
      return numbered;
    }
  }
}

}  // namespace helpers

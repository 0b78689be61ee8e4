#include "internal/helpers/address/slug.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>

namespace helpers {
namespace {

constexpr std::size_t kMaxSlug = 120;

// Lower-case Russian letters а..я, in alphabetical order.
constexpr std::array<std::string_view, 32> kRussian = {
    "a", "b", "v", "g", "d", "e", "zh", "z", "i", "y", "k", "l", "m", "n", "o", "p",
    "r", "s", "t", "u", "f", "h", "c", "ch", "sh", "sch", "", "y", "", "e", "yu", "ya",
};

}  // namespace

std::string Slug(std::string_view title) {
  // First the spelled-out text, then runs of anything else made one "-".
  std::string spelled;
  const auto* bytes = reinterpret_cast<const uint8_t*>(title.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(title.size(), INT32_MAX));
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c >= 0) c = u_tolower(c);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      spelled += static_cast<char>(c);
    } else if (c >= 0x430 && c <= 0x44F) {
      spelled += kRussian[static_cast<std::size_t>(c - 0x430)];
    } else if (c == 0x451) {
      spelled += 'e';  // ё
    } else if (c == '+') {
      spelled += "-plus";
    } else if (c == '#') {
      spelled += "-sharp";
    } else {
      spelled += '-';
    }
  }
  std::string slug;
  for (char c : spelled) {
    if (c == '-' && (slug.empty() || slug.back() == '-')) continue;
    slug += c;
  }
  if (!slug.empty() && slug.back() == '-') slug.pop_back();
  if (slug.size() > kMaxSlug) slug.resize(kMaxSlug);
  return slug;
}

}  // namespace helpers

#include "internal/helpers/reading_time/reading_time.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>

#include "lib/search/html_to_text.h"

namespace helpers {

int64_t CountWords(std::string_view text) {
  int64_t words = 0;
  bool in_word = false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);  // an invalid sequence reads as a negative value
    const bool letter = c >= 0 && u_isalnum(c);
    // A stress mark or a soft hyphen keeps its word whole.
    const bool inside = c >= 0 && (c == 0xAD || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0);
    if (letter && !in_word) ++words;
    if (!inside) in_word = letter;
  }
  return words;
}

int64_t ReadingMinutes(std::string_view html) {
  const int64_t words = CountWords(search::HtmlToText(html));
  return std::max<int64_t>(1, (words + kWordsPerMinute / 2) / kWordsPerMinute);
}

}  // namespace helpers

#include "lib/search/detail/code_points.h"

#include "lib/strings/utf8.h"

namespace search::detail {

CodePoint DecodeLongAt(std::string_view text, std::size_t at) {
  const strings::Utf8Char read = strings::DecodeUtf8(text, at);
  if (read.length == 0) return {kNotUtf8, 1};
  return {read.code, read.length};
}

}  // namespace search::detail

#include "lib/validate/upper_first.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace validate {

std::string UpperFirst(std::string_view text) {
  if (text.empty()) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t end = 0;
  UChar32 first;
  U8_NEXT(bytes, end, length, first);
  if (first < 0) return std::string(text);
  const UChar32 upper = u_toupper(first);
  if (upper == first) return std::string(text);

  uint8_t encoded[U8_MAX_LENGTH];
  int32_t size = 0;
  U8_APPEND_UNSAFE(encoded, size, upper);
  std::string out(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
  out += text.substr(static_cast<std::size_t>(end));
  return out;
}

}  // namespace validate

#pragma once

#include <cstddef>
#include <string_view>

namespace form::detail {

// The length of the well-formed UTF-8 character at `at` (1 to 4), or 0 when
// the bytes there are not one: cut short, overlong, a surrogate, above
// U+10FFFF or a stray continuation byte.
std::size_t Utf8CharLength(std::string_view text, std::size_t at);

bool IsValidUtf8(std::string_view text);

}  // namespace form::detail

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace strings {

// A signed 64-bit decimal: an optional "+" or "-", then digits, in range.
std::optional<int64_t> ParseInt64(std::string_view text);
inline bool IsInt64(std::string_view text) { return ParseInt64(text).has_value(); }

}  // namespace strings

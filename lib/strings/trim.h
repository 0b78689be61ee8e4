#pragma once

#include <string_view>

namespace strings {

// Drops Unicode white space (ASCII blanks, NEL, NBSP and the other Unicode
// space separators) from both ends of UTF-8 text.
std::string_view TrimSpace(std::string_view text);

}  // namespace strings

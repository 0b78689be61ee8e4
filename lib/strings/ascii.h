#pragma once

#include <string>
#include <string_view>

namespace strings {

// Lowers ASCII letters only; other bytes, UTF-8 included, stay as they are.
char AsciiLower(char c);
std::string AsciiLower(std::string_view text);
// Compares ignoring the case of ASCII letters.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

}  // namespace strings

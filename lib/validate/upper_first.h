#pragma once

#include <string>
#include <string_view>

namespace validate {

// UTF-8 text with its first code point in Unicode upper case ("тег" gives
// "Тег"); text that does not begin with a valid code point stays as it is.
std::string UpperFirst(std::string_view text);

}  // namespace validate

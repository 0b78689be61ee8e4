#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace encoding {

// Decodes "%XX" escapes (either letter case). With `plus_is_space`, "+"
// becomes a space, as in URL-encoded form bodies and query strings. Empty
// when an escape is cut short or is not two hexadecimal digits.
std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_space = false);

}  // namespace encoding

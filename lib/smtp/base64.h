#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace smtp {

// Standard base64 with padding, as AUTH exchanges carry it.
std::string Base64Encode(std::string_view bytes);

// Strict decoding: only the standard alphabet, length a multiple of four,
// padding only at the end. Empty when the text is not valid base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace smtp

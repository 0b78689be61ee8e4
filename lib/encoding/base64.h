#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace encoding {

// Standard base64 with padding, as SMTP AUTH and HTTP basic authentication carry it.
std::string Base64Encode(std::string_view bytes);

// Strict decoding: only the standard alphabet, length a multiple of four,
// padding only at the end. Empty when the text is not valid base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace encoding

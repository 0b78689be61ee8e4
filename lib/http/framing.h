#pragma once

#include <string_view>

namespace http {

// Whether a Host field value is a host with an optional port, as a URI's
// authority holds them without user information: a registered name (letters,
// digits, "-._~", percent escapes, "!$&'()*+,;="), an IPv4 address or an IP
// literal in brackets, then ":" and digits. The empty value is valid.
bool ValidHost(std::string_view value);

// Whether a Transfer-Encoding field value names the chunked coding alone,
// the only coding whose end the server can find.
bool ChunkedAlone(std::string_view value);

}  // namespace http

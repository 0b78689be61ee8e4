#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace http {

// `time` as an IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHttpDate(std::time_t time);

// An HTTP-date in any of its three forms (IMF-fixdate, the obsolete RFC 850
// and asctime forms), as seconds since the epoch; none for anything else.
std::optional<std::time_t> ParseHttpDate(std::string_view text);

}  // namespace http

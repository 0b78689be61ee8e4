#pragma once

#include <string>
#include <string_view>

#include "lib/errors/error.h"

namespace smtp {

struct HostPort {
  std::string host;  // without the brackets of an IPv6 literal
  std::string port;
};

// Splits "host:port" at its last colon, or "[v6]:port".
errors::Result<HostPort> SplitAddress(std::string_view address);

}  // namespace smtp

#pragma once

#include <string>
#include <string_view>

namespace apptest {

// A text for an SQL statement given as its bytes, whatever they are:
// CONVERT(X'...' USING utf8mb4), with no quoting or escaping to get wrong.
inline std::string SqlBytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "CONVERT(X'";
  for (unsigned char c : text) out += {kHex[c >> 4], kHex[c & 15]};
  out += "' USING utf8mb4)";
  return out;
}

}  // namespace apptest

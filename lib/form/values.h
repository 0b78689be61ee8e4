#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace form {

// One posted key and its value, both decoded.
struct Value {
  std::string key;
  std::string value;
};

// The values of a body or query string, in the order they were sent.
using Values = std::vector<Value>;

// The first value of exactly `key` (letter case included), if any.
std::optional<std::string_view> First(const Values& values, std::string_view key);

}  // namespace form

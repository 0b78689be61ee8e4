#pragma once

// Header values of the shape `main; name=value; name="quoted value"`, as in
// Content-Type and Content-Disposition.

#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"

namespace form::detail {

struct Parameter {
  std::string name;  // lowered
  std::string value;  // unquoted
};

struct HeaderValue {
  std::string_view main;  // before the first ";", blanks trimmed
  std::vector<Parameter> parameters;
};

// The text before the first ";", blanks trimmed.
std::string_view MainValue(std::string_view text);

// Splits a whole header value. Parameter names are tokens compared without
// letter case; values are tokens or quoted strings. A malformed parameter or
// a name given twice is an error.
errors::Result<HeaderValue> ParseHeaderValue(std::string_view text);

// The value of the parameter `name` (lower case), or null.
const std::string* FindParameter(const HeaderValue& header, std::string_view name);

}  // namespace form::detail

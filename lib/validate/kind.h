#pragma once

#include <string_view>

namespace validate {

// What a field holds, as far as the rules care: a rule means something
// different on a text than on a number, and so may its message.
enum class Kind { kText, kInt, kBool, kList };

std::string_view KindName(Kind kind);

}  // namespace validate

#pragma once

#include <string>
#include <string_view>

namespace form::detail {

// Posted text made fit for an error message: in double quotes, at most
// about 64 bytes of it (cut between characters, "..." marking the cut),
// with quotes, backslashes, control bytes and bytes that are not UTF-8
// written as escapes.
std::string Quoted(std::string_view text);

}  // namespace form::detail

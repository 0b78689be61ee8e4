#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace helpers::highlight {

// Colours plain-text `code` with GNU Source-highlight's language definition
// `definition` (a file name such as "go.lang"). The result is HTML text:
// tokens wrapped in <span class="k"> and the like, everything escaped, line
// breaks kept. A non-empty `opening` is highlighted first and left out of the
// result, to put the highlighter in the state the code starts in. Nothing
// when the definition cannot be loaded or highlighting fails.
std::optional<std::string> HighlightWithDefinition(std::string_view definition, std::string_view code,
                                                   std::string_view opening = {});

}  // namespace helpers::highlight

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace helpers::highlight {

// The characters that escaped element text stands for: &lt; &gt; &amp;
// &quot; &apos; &nbsp; and numeric references (&#39; &#x3C;) are decoded; an
// '&' that starts no reference is itself: "a && b", "x & y", and "a&&b",
// whose "&b" no browser reads as an entity. Fails on what a browser might
// read differently from us: another named entity with its ';', a name
// without its ';' that begins with an entity browsers read so ("&lt b",
// "&copy2"), a numeric reference without its ';', a number that is no
// character, C1 controls (which browsers map to windows-1252).
std::optional<std::string> DecodeHtmlText(std::string_view text);

}  // namespace helpers::highlight

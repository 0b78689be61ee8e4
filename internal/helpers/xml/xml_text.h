#pragma once

#include <string>
#include <string_view>

namespace helpers {

// `text` as an XML 1.0 document may hold it: the characters XML forbids
// (control characters other than tab, line feed and carriage return, and
// U+FFFE and U+FFFF) are dropped, and bytes that are not UTF-8 become U+FFFD.
// Markup characters stay: escaping them is the printer's job.
std::string XmlText(std::string_view text);

}  // namespace helpers

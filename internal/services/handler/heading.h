#pragma once

#include <string>
#include <string_view>

#include "lib/view/escape.h"

namespace handler {

// The heading markup of the tag and article pages: a label, a line break,
// then the name as text. The page prints it as trusted markup for the break,
// so the name is escaped here.
inline std::string HeadingAfterBreak(std::string_view label, std::string_view name) {
  std::string heading(label);
  heading += "<br>";
  view::escape::Html(heading, name);
  return heading;
}

}  // namespace handler

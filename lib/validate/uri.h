#pragma once

#include <string_view>

namespace validate {

// The `uri` rule: before its first "#", the text is non-empty and is either
// an absolute URI ("https://host/a.png", "mailto:x@y") or a path from the
// site's root ("/img/a.png?v=2"), by the syntax of RFC 3986. A path that
// begins with "//" fails: a browser reads it as another host.
bool IsURI(std::string_view text);

}  // namespace validate

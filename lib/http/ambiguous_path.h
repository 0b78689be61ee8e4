#pragma once

#include <string_view>

namespace http {

// Whether a request path may name another resource once a proxy in front
// has normalised it: it holds a dot segment ("." or "..", with its dots raw
// or percent-encoded in either case) or an encoded "/", "\" or NUL. A front
// such as nginx decodes those and removes dot segments before it picks the
// rules for a path, while the chain here matches the path as sent, so
// "/admin/.." would meet the password check behind a front that took it for
// "/". Such paths are refused before the chain.
bool AmbiguousPath(std::string_view path);

}  // namespace http

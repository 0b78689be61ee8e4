#include "lib/http/ambiguous_path.h"

#include "lib/strings/ascii.h"

namespace http {
namespace {

// "." or "..", each dot raw or as "%2e" in either case.
bool DotSegment(std::string_view segment) {
  int dots = 0;
  while (!segment.empty() && dots < 3) {
    if (segment.front() == '.') {
      segment.remove_prefix(1);
    } else if (strings::StartsWithIgnoreCase(segment, "%2e")) {
      segment.remove_prefix(3);
    } else {
      return false;
    }
    ++dots;
  }
  return segment.empty() && (dots == 1 || dots == 2);
}

bool EncodedSeparatorOrNul(std::string_view path) {
  for (size_t at = path.find('%'); at != std::string_view::npos; at = path.find('%', at + 1)) {
    std::string_view escape = path.substr(at, 3);
    if (strings::EqualsIgnoreCase(escape, "%2f") || strings::EqualsIgnoreCase(escape, "%5c") || escape == "%00") {
      return true;
    }
  }
  return false;
}

}  // namespace

bool AmbiguousPath(std::string_view path) {
  if (EncodedSeparatorOrNul(path)) return true;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    if (DotSegment(path.substr(0, slash))) return true;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return false;
}

}  // namespace http

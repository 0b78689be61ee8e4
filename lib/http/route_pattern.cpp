#include "lib/http/route_pattern.h"

#include <stdexcept>
#include <string>

#include "lib/strings/ascii.h"
#include "lib/strings/int64.h"

namespace http {
namespace {

// Removes the leading "/" and one trailing "/".
std::string_view Trimmed(std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.ends_with('/')) path.remove_suffix(1);
  return path;
}

// Yields the next "/"-separated segment of `rest`, consuming it.
std::string_view NextSegment(std::string_view& rest) {
  size_t slash = rest.find('/');
  std::string_view segment = rest.substr(0, slash);
  rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  return segment;
}

}  // namespace

RoutePattern::RoutePattern(std::string_view pattern) : text_(pattern) {
  std::string_view rest = Trimmed(pattern);
  while (!rest.empty()) {
    std::string_view segment = NextSegment(rest);
    if (segment.starts_with(':')) {
      segment.remove_prefix(1);
      if (segment.ends_with("<int>")) {
        segments_.push_back({Kind::IntParam, std::string(segment.substr(0, segment.size() - 5))});
      } else {
        segments_.push_back({Kind::Param, std::string(segment)});
      }
    } else {
      segments_.push_back({Kind::Literal, strings::AsciiLower(segment)});
    }
  }
  size_t params = 0;
  for (const Segment& s : segments_) params += s.kind != Kind::Literal;
  if (params > RouteParams::kMax) {
    throw std::invalid_argument("route " + text_ + ": more than " + std::to_string(RouteParams::kMax) + " parameters");
  }
}

bool RoutePattern::Match(std::string_view path, Params& params) const {
  params.clear();
  if (!path.starts_with('/')) return false;
  std::string_view rest = Trimmed(path);
  if (segments_.empty()) return rest.empty();
  size_t pos = 0;
  for (size_t i = 0; i < segments_.size(); ++i) {
    if (pos > rest.size()) return false;  // the path ran out before the pattern
    size_t slash = rest.find('/', pos);
    if (slash == std::string_view::npos) slash = rest.size();
    std::string_view segment = rest.substr(pos, slash - pos);
    pos = slash + 1;
    const Segment& want = segments_[i];
    switch (want.kind) {
      case Kind::Literal:
        if (!strings::EqualsIgnoreCase(segment, want.text)) return false;
        break;
      case Kind::Param:
        if (segment.empty()) return false;
        params.emplace_back(want.text, segment);
        break;
      case Kind::IntParam:
        if (!strings::IsInt64(segment)) return false;
        params.emplace_back(want.text, segment);
        break;
    }
  }
  return pos == rest.size() + 1;  // every segment of the path was used
}

}  // namespace http

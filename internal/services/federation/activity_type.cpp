#include "internal/services/federation/activity_type.h"

#include <string>

#include "lib/strings/ascii.h"

namespace federation {
namespace {

constexpr std::string_view kProfile = "https://www.w3.org/ns/activitystreams";

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The parameters of one media range, split at ";" outside quotes.
struct Range {
  std::string type;
  bool has_profile = false;
  bool refused = false;  // q=0
};

Range ReadRange(std::string_view text) {
  Range range;
  size_t at = 0;
  bool first = true;
  while (at <= text.size()) {
    size_t end = at;
    bool quoted = false;
    while (end < text.size() && (quoted || text[end] != ';')) {
      if (text[end] == '"') quoted = !quoted;
      ++end;
    }
    std::string_view part = Trim(text.substr(at, end - at));
    if (first) {
      range.type = strings::AsciiLower(part);
      first = false;
    } else if (const size_t equals = part.find('='); equals != std::string_view::npos) {
      const std::string name = strings::AsciiLower(Trim(part.substr(0, equals)));
      std::string_view value = Trim(part.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      if (name == "q") {
        range.refused = value.find_first_not_of("0.") == std::string_view::npos;
      } else if (name == "profile") {
        // A profile may be a space-separated list of URIs.
        for (size_t from = 0; from < value.size();) {
          const size_t space = value.find(' ', from);
          if (value.substr(from, space - from) == kProfile) range.has_profile = true;
          if (space == std::string_view::npos) break;
          from = space + 1;
        }
      }
    }
    at = end + 1;
  }
  return range;
}

}  // namespace

bool WantsActivity(std::string_view accept) {
  while (!accept.empty()) {
    size_t end = 0;
    bool quoted = false;
    while (end < accept.size() && (quoted || accept[end] != ',')) {
      if (accept[end] == '"') quoted = !quoted;
      ++end;
    }
    const Range range = ReadRange(accept.substr(0, end));
    if (!range.refused &&
        (range.type == "application/activity+json" || (range.type == "application/ld+json" && range.has_profile))) {
      return true;
    }
    accept = end < accept.size() ? accept.substr(end + 1) : std::string_view();
  }
  return false;
}

}  // namespace federation

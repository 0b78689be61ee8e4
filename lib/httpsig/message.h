#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace httpsig {

// A request as a signature sees it.
struct Message {
  std::string method;     // "POST", in capitals
  std::string scheme;     // "https"
  std::string authority;  // the Host: "example.com" or "127.0.0.1:8080"
  std::string target;     // the path and query as sent: "/inbox?x=1"
  std::vector<std::pair<std::string, std::string>> headers;  // names in any case

  // The values of every header of that name (case-insensitive), joined by
  // ", "; empty when there is none. `found` says whether there was one.
  std::string Header(std::string_view name, bool* found = nullptr) const;
  // Replaces every header of that name with one.
  void SetHeader(std::string_view name, std::string value);

  std::string TargetUri() const { return scheme + "://" + authority + target; }
  std::string_view Path() const;   // the target up to "?"
  std::string_view Query() const;  // from "?" on, or "?" alone when none
};

// Drops spaces and tabs from both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace httpsig

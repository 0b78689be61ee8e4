#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/http/handler.h"
#include "lib/http/method.h"
#include "lib/http/route_pattern.h"

namespace http {

// The request chain: entries tried in registration order. A route matches a
// pattern; a prefix entry matches every path whose lowered form begins with
// its prefix. Middleware entries do not count as routes when the end of the
// chain decides between "not found" and "method not allowed".
class Chain {
 public:
  void AddRoute(Methods methods, std::string_view pattern, Handler handler);
  void AddPrefix(Methods methods, std::string_view prefix, bool middleware, Handler handler);

  // Runs the next matching entry after ctx's position, or the end of the chain.
  errors::Result<> Next(Context& ctx) const;

  // A request's position once the end of the chain answered it.
  static constexpr size_t kPastTheEnd = static_cast<size_t>(-1);

  size_t Size() const { return entries_.size(); }
  // What entry `index` is called in the request counts: a route's pattern,
  // or a prefix entry's prefix followed by "*".
  std::string Label(size_t index) const;

 private:
  struct Entry {
    Methods methods;
    bool middleware;
    std::optional<RoutePattern> pattern;
    std::string prefix;  // compared ignoring case; used when there is no pattern
    std::string label;
    Handler handler;
  };
  bool PathMatches(const Entry& entry, std::string_view path, RoutePattern::Params& params) const;
  errors::Result<> End(Context& ctx) const;

  std::vector<Entry> entries_;
};

}  // namespace http

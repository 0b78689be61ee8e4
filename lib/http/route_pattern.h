#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

// A route's path pattern: literal segments, `:name` parameters (one non-empty
// segment) and `:name<int>` parameters (a signed 64-bit decimal). Matching
// ignores letter case and one trailing slash; parameter values are taken
// from the path as the client sent it.
class RoutePattern {
 public:
  explicit RoutePattern(std::string_view pattern);

  using Params = std::vector<std::pair<std::string_view, std::string_view>>;
  // On a match fills `params` (names point into the pattern, values into
  // `path`) and returns true.
  bool Match(std::string_view path, Params& params) const;

  const std::string& Text() const { return text_; }

 private:
  enum class Kind { Literal, Param, IntParam };
  struct Segment {
    Kind kind;
    std::string text;  // lowered literal, or the parameter's name
  };
  std::string text_;
  std::vector<Segment> segments_;
};

}  // namespace http

#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

// The parameters a matched route found, held in place: matching a request
// allocates nothing.
class RouteParams {
 public:
  static constexpr size_t kMax = 4;
  using Item = std::pair<std::string_view, std::string_view>;

  void clear() { size_ = 0; }
  void emplace_back(std::string_view name, std::string_view value) { items_[size_++] = {name, value}; }
  const Item* begin() const { return items_.data(); }
  const Item* end() const { return items_.data() + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Item& operator[](size_t i) const { return items_[i]; }

 private:
  std::array<Item, kMax> items_{};
  size_t size_ = 0;
};

// A route's path pattern: literal segments, `:name` parameters (one non-empty
// segment) and `:name<int>` parameters (a signed 64-bit decimal). Matching
// ignores letter case and one trailing slash; parameter values are taken
// from the path as the client sent it.
class RoutePattern {
 public:
  // Throws std::invalid_argument for a pattern of more than
  // RouteParams::kMax parameters.
  explicit RoutePattern(std::string_view pattern);

  using Params = RouteParams;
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

#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace sql {

// One value bound to a "?" placeholder. Texts are not copied: the text must
// outlive the call it is passed to.
struct Param {
  enum class Kind { Null, Int, Bool, Text };
  Kind kind = Kind::Null;
  int64_t integer = 0;  // Int, and Bool as 1 or 0
  std::string_view text;

  friend bool operator==(const Param&, const Param&) = default;
};

inline Param Int(int64_t v) { return {Param::Kind::Int, v, {}}; }
inline Param Bool(bool v) { return {Param::Kind::Bool, v ? 1 : 0, {}}; }
inline Param Text(std::string_view v) { return {Param::Kind::Text, 0, v}; }
// The text when `valid`, SQL NULL otherwise.
inline Param OptionalText(std::string_view v, bool valid) {
  return valid ? Text(v) : Param{};
}

// The parameters of one call: a braced list written at the call, or a list
// built at run time. A view: the values must outlive the call.
class Params {
 public:
  Params() = default;
  Params(std::initializer_list<Param> list) : values_(list.begin(), list.size()) {}
  Params(std::span<const Param> values) : values_(values) {}
  Params(const std::vector<Param>& values) : values_(values) {}

  std::span<const Param> Values() const { return values_; }

 private:
  std::span<const Param> values_;
};

}  // namespace sql

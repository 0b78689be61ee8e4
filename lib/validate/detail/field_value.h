#pragma once

// A field's value seen through its kind, so that the rules are checked by
// plain functions rather than by templates.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "lib/validate/kind.h"

namespace validate::detail {

struct FieldValue {
  Kind kind = Kind::kText;
  std::string_view text;  // kText
  int64_t number = 0;     // kInt; kBool as 0 or 1
  std::size_t size = 0;   // kList: the number of elements
};

// The kind of a member type; nullopt for types the rules cannot check.
template <class M>
constexpr std::optional<Kind> KindOf() {
  if constexpr (std::is_same_v<M, bool>) {
    return Kind::kBool;
  } else if constexpr (std::is_integral_v<M>) {
    // Wider unsigned values would not survive the trip through int64_t.
    if constexpr (std::is_signed_v<M> || sizeof(M) < sizeof(int64_t)) return Kind::kInt;
    return std::nullopt;
  } else if constexpr (std::is_convertible_v<const M&, std::string_view>) {
    return Kind::kText;
  } else if constexpr (requires(const M& m) {
                         { m.size() } -> std::convertible_to<std::size_t>;
                         m.begin();
                       }) {
    return Kind::kList;
  } else {
    return std::nullopt;
  }
}

template <class M>
FieldValue ValueOf(const M& member) {
  FieldValue value;
  value.kind = *KindOf<M>();
  if constexpr (*KindOf<M>() == Kind::kText) {
    value.text = std::string_view(member);
  } else if constexpr (*KindOf<M>() == Kind::kList) {
    value.size = static_cast<std::size_t>(member.size());
  } else {
    value.number = static_cast<int64_t>(member);
  }
  return value;
}

// The rule of `rules` that failed first, viewed inside `rules`.
struct Failure {
  std::string_view rule;
  std::string_view param;
};

// Tries the comma-separated rules in written order and stops at the first
// that fails. A rule that does not exist or does not apply to the value's
// kind throws std::logic_error: a record declared it wrongly.
std::optional<Failure> CheckValue(std::string_view rules, const FieldValue& value);

}  // namespace validate::detail

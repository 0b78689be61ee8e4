#pragma once

// The thin typed glue between a record's field table and the decoder, which
// works on a plain list of posted names and member addresses.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "lib/errors/error.h"
#include "lib/form/values.h"
#include "lib/record/fields.h"

namespace form::detail {

// The member types a body can set.
template <class M>
concept Decodable = std::same_as<M, std::string> || std::same_as<M, bool> ||
                    std::same_as<M, int64_t> || std::same_as<M, std::vector<std::string>>;

using Member = std::variant<std::string*, bool*, int64_t*, std::vector<std::string>*>;

// One field a body may set: the name it is posted under and where it lives.
struct Target {
  std::string_view posted_name;
  Member member;
};

// Checks every value first, then writes the targets whose names were posted:
// all of them or, on an error, none.
errors::Result<> Apply(const Values& values, std::span<const Target> targets);

// Adds field I of T's table to `targets` unless it is never posted.
template <class T, std::size_t I, std::size_t N>
void AddTarget(T& out, std::array<Target, N>& targets, std::size_t& used) {
  constexpr auto& field = std::get<I>(record::Fields<T>::table.fields);
  if constexpr (field.Postable()) {
    using M = std::remove_cvref_t<decltype(out.*field.member)>;
    static_assert(Decodable<M>,
                  "a posted field must be std::string, bool, int64_t or std::vector<std::string>; "
                  "give other fields the posted name record::kNotPosted");
    targets[used++] = Target{field.PostedName(), Member(&(out.*field.member))};
  }
}

}  // namespace form::detail

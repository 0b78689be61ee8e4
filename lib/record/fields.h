#pragma once

// The field table of a record type: its members by name, in declaration
// order, with what outside input may know of each. One table per type,
// specialised by the type's owner, serves the templates (fields by name),
// form decoding (posted names) and validation (rules):
//
//   template <> struct record::Fields<models::TagForm> {
//     static constexpr std::string_view name = "TagForm";
//     static constexpr auto table = record::FieldTable{
//         record::Field{"ID", &models::TagForm::ID},
//         record::Field{"Tag", &models::TagForm::Tag, "tag", "required,max=255"},
//     };
//   };
//
// `name` (the record's type name) is needed only where validation names
// failing fields ("TagForm.Tag").

#include <string_view>
#include <tuple>
#include <utility>

namespace record {

// The posted name of a field that a form may never set.
inline constexpr std::string_view kNotPosted = "-";

template <class T, class M>
struct Field {
  std::string_view name;   // the member's own name
  M T::*member;
  std::string_view form;   // posted name; empty: matched by `name`; kNotPosted: never posted
  std::string_view rules;  // validation rules in check order, comma-separated; empty: none
  constexpr Field(std::string_view n, M T::*m, std::string_view f = {}, std::string_view r = {})
      : name(n), member(m), form(f), rules(r) {}

  constexpr std::string_view PostedName() const { return form.empty() ? name : form; }
  constexpr bool Postable() const { return form != kNotPosted; }
};

template <class... F>
struct FieldTable {
  std::tuple<F...> fields;
  constexpr FieldTable(F... f) : fields(f...) {}
};

template <class T>
struct Fields;

template <class T>
concept Record = requires { Fields<T>::table; };

template <class T>
concept NamedRecord = Record<T> && requires { Fields<T>::name; };

// Calls fn(field) for every field of T's table, in declaration order.
template <Record T, class Fn>
constexpr void ForEachField(Fn&& fn) {
  std::apply([&](const auto&... field) { (fn(field), ...); }, Fields<T>::table.fields);
}

}  // namespace record

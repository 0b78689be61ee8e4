#pragma once

// Checks records against the rules written in their field tables
// (lib/record/fields.h), e.g. "required,max=255":
//
//   required  a text is not empty (blanks count); a number or flag is not
//             zero; a list has an element
//   max=N     a text has at most N code points; a number is at most N; a
//             list has at most N elements
//   uri       see IsURI (lib/validate/uri.h); texts only
//   clock     a time of day "HH:MM", 00:00 to 23:59; texts only
//   date      a date "YYYY-MM-DD" in shape (whether the day exists is not
//             checked); texts only
//
// A record that declares a rule that does not exist, or one that does not
// apply to its field's type, does not compile.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lib/errors/error.h"
#include "lib/record/fields.h"
#include "lib/validate/detail/field_value.h"
#include "lib/validate/detail/rule_syntax.h"
#include "lib/validate/field_error.h"
#include "lib/validate/translator.h"

namespace validate {

class Validator {
 public:
  // The names shown in messages; without one, a field is shown under its own name.
  void RegisterFieldNameFunc(std::function<std::string(std::string_view field)> fn);

  // Adds to `trans` the message of one of the rules this validator checks;
  // a rule it does not know, or a kind the rule does not apply to, is an error.
  errors::Result<> RegisterTranslation(Translator& trans, const Message& message) const;

  // Checks every field with rules, in declaration order; per field the rules
  // in written order, the first failing one gives the field's only error.
  template <record::NamedRecord T>
  ValidationErrors Struct(const T& value) const {
    ValidationErrors errors;
    constexpr std::size_t count = std::tuple_size_v<decltype(record::Fields<T>::table.fields)>;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (CheckField<T, I>(value, errors), ...);
    }(std::make_index_sequence<count>{});
    return errors;
  }

 private:
  template <class T, std::size_t I>
  void CheckField(const T& value, ValidationErrors& errors) const {
    constexpr auto field = std::get<I>(record::Fields<T>::table.fields);
    if constexpr (!field.rules.empty()) {
      using M = std::remove_cvref_t<decltype(value.*field.member)>;
      constexpr auto kind = detail::KindOf<M>();
      static_assert(kind.has_value(), "validation rules on a field of a type they cannot check");
      if constexpr (kind.has_value()) {
        static_assert(detail::RulesKnown(field.rules), "unknown validation rule or wrong parameter");
        static_assert(detail::RulesApply(field.rules, *kind), "validation rule that does not apply to the field's type");
        if (auto failed = detail::CheckValue(field.rules, detail::ValueOf(value.*field.member)))
          errors.push_back(Failed(record::Fields<T>::name, field.name, *kind, *failed));
      }
    }
  }

  FieldError Failed(std::string_view record, std::string_view field, Kind kind,
                    const detail::Failure& failure) const;

  std::function<std::string(std::string_view)> field_name_;
};

}  // namespace validate

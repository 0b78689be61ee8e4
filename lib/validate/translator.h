#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"
#include "lib/validate/field_error.h"
#include "lib/validate/kind.h"
#include "lib/validate/locale.h"

namespace validate {

// What a message puts in place of "{1}".
enum class ParamText {
  kNone,   // nothing: the message has no "{1}"
  kAsIs,   // the rule's parameter as written
  kCount,  // the parameter as a count, in the plural form its number takes
};

// The forms of a counted phrase, "{0}" standing for the number; a category
// left empty falls back to `other`.
struct PluralForms {
  std::string_view zero, one, two, few, many, other;
};

// One catalogue entry: the message of a rule, "{0}" standing for the shown
// field name.
struct Message {
  std::string_view rule;
  std::optional<Kind> kind;  // the kind of field it is for; empty: every kind
  std::string_view text;
  ParamText param = ParamText::kNone;
  PluralForms count = {};  // for ParamText::kCount
};

// The message catalogue of one locale. Copies share the catalogue; a
// default-made translator has none and words every error in its fallback form.
class Translator {
 public:
  Translator() = default;

  // The locale's code; empty when there is no catalogue.
  std::string_view LocaleCode() const;

  // Adds a message; one that is already there for the same rule and kind is
  // an error, as is a translator without a catalogue.
  errors::Result<> Add(const Message& message);

  // The error's message, or "Record.Field: rule "max" failed" when the
  // catalogue has none for its rule and kind.
  std::string Translate(const FieldError& error) const;

 private:
  friend class TranslatorSet;
  struct Catalogue;
  explicit Translator(Locale locale);
  std::shared_ptr<Catalogue> catalogue_;
};

// One translator per locale, and the one to use when a locale is missing.
class TranslatorSet {
 public:
  TranslatorSet(const Locale& fallback, const std::vector<Locale>& supported);

  // The translator of a locale code, matched ignoring case; the fallback's
  // when the set has no such locale.
  Translator Get(std::string_view code) const;
  Translator Fallback() const { return translators_.front(); }

 private:
  std::vector<Translator> translators_;  // the fallback's first
};

}  // namespace validate

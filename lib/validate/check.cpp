#include <stdexcept>
#include <string>

#include <unicode/utf8.h>

#include "lib/strings/int64.h"
#include "lib/validate/detail/field_value.h"
#include "lib/validate/detail/rule_syntax.h"
#include "lib/validate/uri.h"

namespace validate::detail {
namespace {

// Code points of UTF-8 text; each byte of a broken sequence counts as one.
std::size_t CountCodePoints(std::string_view text) {
  std::size_t count = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length; ++count) {
    UChar32 c;
    const int32_t start = i;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) i = start + 1;
  }
  return count;
}

bool Digits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// "HH:MM" of a real time of day, or "HH:MM:SS" as a time field with seconds
// sends it.
bool IsClock(std::string_view text) {
  if (text.size() == 8) {
    if (text[5] != ':' || !Digits(text.substr(6)) || text[6] > '5') return false;
    text = text.substr(0, 5);
  }
  if (text.size() != 5 || text[2] != ':' || !Digits(text.substr(0, 2)) || !Digits(text.substr(3, 2))) return false;
  return (text[0] - '0') * 10 + (text[1] - '0') < 24 && text[3] < '6';
}

// "YYYY-MM-DD" in shape; whether the day exists is the database's to say.
bool IsDateShaped(std::string_view text) {
  return text.size() == 10 && text[4] == '-' && text[7] == '-' && Digits(text.substr(0, 4)) &&
         Digits(text.substr(5, 2)) && Digits(text.substr(8));
}

bool Required(const FieldValue& value) {
  switch (value.kind) {
    case Kind::kText: return !value.text.empty();
    case Kind::kList: return value.size != 0;
    case Kind::kInt:
    case Kind::kBool: return value.number != 0;
  }
  return false;
}

bool AtMost(const FieldValue& value, std::string_view param) {
  // The rule's syntax has already admitted only limits that fit.
  const int64_t limit = *strings::ParseInt64(param);
  switch (value.kind) {
    case Kind::kText: return CountCodePoints(value.text) <= static_cast<std::size_t>(limit);
    case Kind::kList: return value.size <= static_cast<std::size_t>(limit);
    case Kind::kInt: return value.number <= limit;
    case Kind::kBool: break;
  }
  return false;
}

bool Passes(const Rule& rule, const FieldValue& value) {
  switch (rule.id) {
    case RuleId::kRequired: return Required(value);
    case RuleId::kMax: return AtMost(value, rule.param);
    case RuleId::kURI: return IsURI(value.text);
    case RuleId::kClock: return IsClock(value.text);
    case RuleId::kDate: return IsDateShaped(value.text);
  }
  return false;
}

[[noreturn]] void Misdeclared(std::string_view rule, Kind kind) {
  throw std::logic_error("validate: rule \"" + std::string(rule) + "\" does not exist or does not apply to a " +
                         std::string(KindName(kind)));
}

}  // namespace

std::optional<Failure> CheckValue(std::string_view rules, const FieldValue& value) {
  std::optional<Failure> failure;
  EveryRule(rules, [&](std::string_view written) {
    const auto rule = ParseRule(written);
    if (!rule || !RuleFits(rule->id, value.kind)) Misdeclared(written, value.kind);
    if (Passes(*rule, value)) return true;
    failure = Failure{rule->name, rule->param};
    return false;
  });
  return failure;
}

}  // namespace validate::detail

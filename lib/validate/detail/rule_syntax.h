#pragma once

// The written form of rules, "required,max=255", readable at compile time so
// that a record declaring a rule that does not exist fails to build.

#include <optional>
#include <string_view>

#include "lib/validate/kind.h"

namespace validate::detail {

enum class RuleId { kRequired, kMax, kURI, kClock, kDate };

struct Rule {
  RuleId id;
  std::string_view name;
  std::string_view param;  // the text after "=", empty when there is none
};

// Limits of up to 18 digits always fit an int64_t.
constexpr bool IsLimit(std::string_view text) {
  if (text.empty() || text.size() > 18) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// One rule as written; nullopt for an unknown name or a parameter the rule
// does not take.
constexpr std::optional<Rule> ParseRule(std::string_view text) {
  const auto eq = text.find('=');
  const bool has_param = eq != std::string_view::npos;
  const std::string_view name = text.substr(0, eq);
  const std::string_view param = has_param ? text.substr(eq + 1) : std::string_view{};
  if (name == "required" && !has_param) return Rule{RuleId::kRequired, name, param};
  if (name == "uri" && !has_param) return Rule{RuleId::kURI, name, param};
  if (name == "clock" && !has_param) return Rule{RuleId::kClock, name, param};
  if (name == "date" && !has_param) return Rule{RuleId::kDate, name, param};
  if (name == "max" && IsLimit(param)) return Rule{RuleId::kMax, name, param};
  return std::nullopt;
}

constexpr std::optional<RuleId> RuleNamed(std::string_view name) {
  if (name == "required") return RuleId::kRequired;
  if (name == "max") return RuleId::kMax;
  if (name == "uri") return RuleId::kURI;
  if (name == "clock") return RuleId::kClock;
  if (name == "date") return RuleId::kDate;
  return std::nullopt;
}

constexpr bool RuleFits(RuleId id, Kind kind) {
  switch (id) {
    case RuleId::kRequired: return true;
    case RuleId::kMax: return kind != Kind::kBool;
    case RuleId::kURI:
    case RuleId::kClock:
    case RuleId::kDate: return kind == Kind::kText;
  }
  return false;
}

// Calls fn(rule) for each comma-separated rule as written; stops at the
// first call that returns false and returns false.
template <class Fn>
constexpr bool EveryRule(std::string_view rules, Fn fn) {
  while (true) {
    const auto comma = rules.find(',');
    if (!fn(rules.substr(0, comma))) return false;
    if (comma == std::string_view::npos) return true;
    rules.remove_prefix(comma + 1);
  }
}

// Whether every rule exists and has the parameter it needs.
constexpr bool RulesKnown(std::string_view rules) {
  return EveryRule(rules, [](std::string_view rule) { return ParseRule(rule).has_value(); });
}

// Whether every rule that exists applies to a value of `kind`.
constexpr bool RulesApply(std::string_view rules, Kind kind) {
  return EveryRule(rules, [kind](std::string_view text) {
    const auto rule = ParseRule(text);
    return !rule || RuleFits(rule->id, kind);
  });
}

}  // namespace validate::detail

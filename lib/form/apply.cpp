#include <optional>

#include "lib/form/detail/quoted.h"
#include "lib/form/detail/targets.h"
#include "lib/strings/utf8.h"
#include "lib/strings/ascii.h"
#include "lib/strings/int64.h"

namespace form::detail {
namespace {

errors::Error Invalid(const Value& posted, std::string_view what) {
  return errors::New("form: " + posted.key + ": invalid " + std::string(what) + " " +
                     Quoted(posted.value));
}

errors::Result<> CheckUtf8(const Values& values) {
  for (const Value& v : values) {
    if (!strings::IsValidUtf8(v.key)) {
      return errors::Fail(errors::New("form: invalid UTF-8 in field name " + Quoted(v.key)));
    }
    if (!strings::IsValidUtf8(v.value)) return errors::Fail(errors::New("form: invalid UTF-8 in field " + Quoted(v.key)));
  }
  return {};
}

std::optional<bool> ParseBoolean(std::string_view text) {
  static constexpr std::string_view kTrue[] = {"on", "1", "t", "T", "true", "True", "TRUE"};
  static constexpr std::string_view kFalse[] = {"", "0", "f", "F", "false", "False", "FALSE"};
  for (std::string_view t : kTrue) {
    if (text == t) return true;
  }
  for (std::string_view f : kFalse) {
    if (text == f) return false;
  }
  return std::nullopt;
}

std::optional<int64_t> ParseInteger(std::string_view text) {
  if (text.empty()) return 0;
  return strings::ParseInt64(text);
}

const Value* LastPosted(const Values& values, std::string_view name) {
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    if (strings::EqualsIgnoreCase(it->key, name)) return &*it;
  }
  return nullptr;
}

// A field that was posted, with its single value already parsed.
struct Write {
  const Target* target;
  const Value* last;
  bool flag = false;
  int64_t number = 0;
};

void Perform(const Write& w, const Values& values) {
  if (auto* text = std::get_if<std::string*>(&w.target->member)) {
    **text = w.last->value;
  } else if (auto* flag = std::get_if<bool*>(&w.target->member)) {
    **flag = w.flag;
  } else if (auto* number = std::get_if<int64_t*>(&w.target->member)) {
    **number = w.number;
  } else if (auto* list = std::get_if<std::vector<std::string>*>(&w.target->member)) {
    (*list)->clear();
    for (const Value& v : values) {
      if (strings::EqualsIgnoreCase(v.key, w.target->posted_name)) (*list)->push_back(v.value);
    }
  }
}

}  // namespace

errors::Result<> Apply(const Values& values, std::span<const Target> targets) {
  if (auto valid = CheckUtf8(values); !valid) return valid;

  // Parse everything before writing anything, so a bad value leaves the
  // record as it was.
  std::vector<Write> writes;
  writes.reserve(targets.size());
  for (const Target& target : targets) {
    const Value* last = LastPosted(values, target.posted_name);
    if (last == nullptr) continue;
    Write w{&target, last};
    if (std::holds_alternative<bool*>(target.member)) {
      auto flag = ParseBoolean(last->value);
      if (!flag) return errors::Fail(Invalid(*last, "boolean"));
      w.flag = *flag;
    } else if (std::holds_alternative<int64_t*>(target.member)) {
      auto number = ParseInteger(last->value);
      if (!number) return errors::Fail(Invalid(*last, "integer"));
      w.number = *number;
    }
    writes.push_back(w);
  }
  for (const Write& w : writes) Perform(w, values);
  return {};
}

}  // namespace form::detail

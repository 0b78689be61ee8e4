#include "internal/services/handler/admin/form_page.h"

#include <unordered_set>

#include "lib/strings/int64.h"
#include "lib/strings/utf8.h"

namespace handler::admin {
namespace {

// At most 64 bytes of a posted text for an error message, cut between characters.
std::string Shortened(std::string_view text) {
  constexpr size_t kShown = 64;
  if (text.size() <= kShown) return std::string(text);
  return std::string(text.substr(0, strings::Utf8Boundary(text, kShown))) + "...";
}

}  // namespace

errors::Result<FormChecker> MakeFormChecker() {
  FormChecker checker;
  auto translator = helpers::GetDefaultTranslator(checker.validator);
  if (!translator) return errors::Fail(translator.error());
  checker.translator = std::move(*translator);
  return checker;
}

errors::Result<form::Values> PostedValues(const http::Context& ctx) {
  return form::ParseBody(ctx.Get("Content-Type"), ctx.Body());
}

errors::Result<int64_t> RouteID(const http::Context& ctx) {
  std::string_view text = ctx.Params("id");
  auto id = strings::ParseInt64(text);
  if (!id) return errors::Fail(errors::New("parsing id \"" + std::string(text) + "\": invalid syntax"));
  return *id;
}

errors::Result<std::vector<int64_t>> ParseTagIDs(std::span<const std::string> tags) {
  std::vector<int64_t> ids;
  std::unordered_set<int64_t> seen;
  ids.reserve(tags.size());
  for (const std::string& text : tags) {
    auto id = strings::ParseInt64(text);
    if (!id) return errors::Fail(errors::New("parsing tag id \"" + Shortened(text) + "\": invalid syntax"));
    // A tag posted twice is linked once.
    if (seen.insert(*id).second) ids.push_back(*id);
  }
  return ids;
}

}  // namespace handler::admin

#include "internal/services/handler/admin/form_page.h"

#include <unordered_set>

#include "lib/strings/int64.h"

namespace handler::admin {
namespace {

// At most 64 bytes of a posted text for an error message, cut between characters.
std::string Shortened(std::string_view text) {
  constexpr size_t kShown = 64;
  if (text.size() <= kShown) return std::string(text);
  size_t end = kShown;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "...";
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

errors::Result<bool> StoreChange(const interfaces::IApp& app, const http::Context& ctx, const sql::ChangeFn& change,
                                 const LandedFn& landed) {
  sql::DB& db = app.GetDBService();
  // The other processes' caches learn of the change in its own transaction.
  sql::ChangeEnd end = db.Change(ctx, kChangeLock, [&](const context::Context& tx) -> errors::Result<bool> {
    auto changed = change(tx);
    if (!changed || !*changed) return changed;
    if (auto told = app.GetCacheSync().Bump(tx); !told) return errors::Fail(told.error());
    return true;
  });
  if (!end.maybe_committed) {
    if (end.committed && *end.committed) app.GetCacheService().FlushAll();
    return end.committed;
  }
  app.GetCacheService().FlushAll();
  errors::Result<bool> stored = false;
  sql::ChangeEnd look = db.Change(ctx, kChangeLock, [&](const context::Context& tx) -> errors::Result<bool> {
    stored = landed(tx);
    return false;
  });
  if (look.committed && stored && *stored) return true;
  return end.committed;  // the lost COMMIT's error
}

}  // namespace handler::admin

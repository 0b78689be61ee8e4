#include "internal/services/change/change.h"

#include "internal/interfaces/cache.h"
#include "internal/interfaces/cache_sync.h"

namespace change {

errors::Result<bool> Store(const interfaces::IApp& app, const context::Context& ctx, const sql::ChangeFn& change,
                           const LandedFn& landed) {
  sql::DB& db = app.GetDBService();
  sql::ChangeEnd end = db.Change(ctx, kLock, [&](const context::Context& tx) -> errors::Result<bool> {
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
  sql::ChangeEnd look = db.Change(ctx, kLock, [&](const context::Context& tx) -> errors::Result<bool> {
    stored = landed(tx);
    return false;
  });
  if (look.committed && stored && *stored) return true;
  return end.committed;  // the lost COMMIT's error
}

errors::Result<> Announce(const interfaces::IApp& app, const context::Context& ctx) {
  auto nothing_more = [](const context::Context&) -> errors::Result<bool> { return true; };
  // A lost COMMIT counts as told: what changed is on disk either way.
  auto told = Store(app, ctx, nothing_more, nothing_more);
  if (told && *told) return {};
  app.GetCacheService().FlushAll();
  if (!told) return errors::Fail(told.error());
  return {};
}

}  // namespace change

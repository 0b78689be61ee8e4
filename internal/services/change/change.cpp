#include "internal/services/change/change.h"

#include "internal/interfaces/cache.h"
#include "internal/interfaces/cache_sync.h"

namespace change {

errors::Result<bool> Store(const Services& services, const context::Context& ctx, const sql::ChangeFn& change,
                           const LandedFn& landed) {
  sql::DB& db = services.db;
  sql::ChangeEnd end = db.Change(ctx, kLock, [&](const context::Context& tx) -> errors::Result<bool> {
    auto changed = change(tx);
    if (!changed || !*changed) return changed;
    if (auto told = services.cache_sync.Bump(tx); !told) return errors::Fail(told.error());
    return true;
  });
  if (!end.maybe_committed) {
    if (end.committed && *end.committed) services.cache.FlushAll();
    return end.committed;
  }
  services.cache.FlushAll();
  errors::Result<bool> stored = false;
  sql::ChangeEnd look = db.Change(ctx, kLock, [&](const context::Context& tx) -> errors::Result<bool> {
    stored = landed(tx);
    return false;
  });
  if (look.committed && stored && *stored) return true;
  return end.committed;  // the lost COMMIT's error
}

errors::Result<> Announce(const Services& services, const context::Context& ctx) {
  auto nothing_more = [](const context::Context&) -> errors::Result<bool> { return true; };
  // A lost COMMIT counts as told: what changed is on disk either way.
  auto told = Store(services, ctx, nothing_more, nothing_more);
  if (told && *told) return {};
  services.cache.FlushAll();
  if (!told) return errors::Fail(told.error());
  return {};
}

}  // namespace change

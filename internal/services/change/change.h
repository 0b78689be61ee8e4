#pragma once

#include <functional>
#include <string_view>

#include "lib/context/context.h"
#include "lib/errors/error.h"
#include "lib/sql/db.h"

namespace interfaces {
class ICache;
class ICacheSync;
}  // namespace interfaces

namespace change {

// What a change of the blog's content goes through: the database it is
// stored in, the other processes' caches it tells and this process's page
// cache it empties. Its users resolve it once, at start-up.
struct Services {
  sql::DB& db;
  const interfaces::ICacheSync& cache_sync;
  interfaces::ICache& cache;
};

// The lock every change of the blog's content takes, so that no two changes
// interleave, in this process or another on the same database.
inline constexpr std::string_view kLock = "blog-admin-change";

// Whether a change is stored, read under the change lock.
using LandedFn = std::function<errors::Result<bool>(const context::Context& tx)>;

// Runs `change` as one transaction under kLock, tells the other processes'
// caches in the same transaction, and empties the page cache once it
// committed, or when it may have. Gives whether it committed, or why it
// failed; nothing of a failed change is stored. When the answer to its
// COMMIT was lost, `landed` tells: it runs once the lost change's own
// connection has ended (its lock is free again), so it sees the change
// stored or not, for good.
errors::Result<bool> Store(const Services& services, const context::Context& ctx, const sql::ChangeFn& change,
                           const LandedFn& landed);

// For a change made outside the database (the uploaded pictures, which the
// pages read their sizes from): tells the other processes' caches as Store
// does, as a change of its own, and empties this process's page cache even
// when telling them failed, which is then the error.
errors::Result<> Announce(const Services& services, const context::Context& ctx);

}  // namespace change

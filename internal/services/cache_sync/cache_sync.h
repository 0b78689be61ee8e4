#pragma once

#include <chrono>
#include <memory>

#include "internal/interfaces/cache.h"
#include "internal/interfaces/cache_sync.h"
#include "internal/interfaces/clock.h"
#include "lib/sql/db.h"

namespace cache_sync {

// How often each process looks whether another one changed something.
inline constexpr std::chrono::milliseconds kPollPeriod{1000};

// With `enabled`, the sync through the one-row table `cache_generation`
// (sql/cache_sync.sql): every change bumps its counter in its own
// transaction, and a thread of this process reads it every `period` by
// `clock` and empties `cache` when it moved. Without the table, or without
// `enabled`, a sync that does nothing; a missing table is said once on
// standard error.
std::unique_ptr<interfaces::ICacheSync> Init(std::shared_ptr<sql::DB> db, interfaces::ICache& cache, bool enabled,
                                             std::chrono::milliseconds period = kPollPeriod,
                                             interfaces::SteadyClock clock = interfaces::SteadyTime);

}  // namespace cache_sync

#include "internal/services/cache_sync/cache_sync.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "lib/log/log.h"
#include "internal/interfaces/cache_sync.h"

namespace cache_sync {
namespace {

constexpr std::string_view kRead = "SELECT generation FROM cache_generation WHERE id = 1";
constexpr std::string_view kBump = "UPDATE cache_generation SET generation = generation + 1 WHERE id = 1";

errors::Result<int64_t> ReadGeneration(sql::DB& db) {
  int64_t generation = 0;
  auto read = db.QueryRow(context::Background(), kRead, {}, [&](const sql::Row& row) { return row.Scan({generation}); });
  if (!read) return errors::Fail(read.error());
  return generation;
}

class cacheSync final : public interfaces::ICacheSync {
 public:
  cacheSync(std::shared_ptr<sql::DB> db, interfaces::ICache& cache, int64_t seen, std::chrono::milliseconds period,
            interfaces::SteadyClock clock)
      : db_(std::move(db)),
        cache_(cache),
        seen_(seen),
        period_(period),
        clock_(std::move(clock)),
        poller_([this] { Poll(); }) {}

  ~cacheSync() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    poller_.join();
  }

  errors::Result<> Bump(const context::Context& tx) const override {
    auto bumped = db_->Exec(tx, kBump);
    if (!bumped) return errors::Fail(bumped.error());
    return {};
  }

 private:
  // Off the I/O threads: one cheap statement a period of the clock, which it
  // looks at at least every period. A read that fails (the database away)
  // changes nothing and is said once until one works.
  void Poll() {
    std::unique_lock lock(mutex_);
    bool failing = false;
    auto next = clock_() + period_;
    while (true) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - clock_());
      if (wake_.wait_for(lock, std::clamp(left, std::chrono::milliseconds(0), period_), [this] { return stopping_; })) {
        return;
      }
      if (clock_() < next) continue;
      lock.unlock();
      auto generation = ReadGeneration(*db_);
      if (!generation) {
        if (!failing) logging::Print("cache sync: reading the generation failed: " + generation.error().Message());
        failing = true;
      } else {
        failing = false;
        if (*generation != seen_) {
          seen_ = *generation;
          cache_.FlushAll();
        }
      }
      next = clock_() + period_;
      lock.lock();
    }
  }

  std::shared_ptr<sql::DB> db_;
  interfaces::ICache& cache_;
  int64_t seen_;  // touched by the poller only
  const std::chrono::milliseconds period_;
  const interfaces::SteadyClock clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread poller_;  // last: it starts once the rest is made
};

}  // namespace

std::unique_ptr<interfaces::ICacheSync> Init(std::shared_ptr<sql::DB> db, interfaces::ICache& cache, bool enabled,
                                             std::chrono::milliseconds period, interfaces::SteadyClock clock) {
  if (!enabled) return std::make_unique<interfaces::NoCacheSync>();
  auto generation = ReadGeneration(*db);
  if (!generation) {
    logging::Print("cache sync: off, the table cache_generation cannot be read (sql/cache_sync.sql makes it): " +
                   generation.error().Message());
    return std::make_unique<interfaces::NoCacheSync>();
  }
  return std::make_unique<cacheSync>(std::move(db), cache, *generation, period, std::move(clock));
}

}  // namespace cache_sync

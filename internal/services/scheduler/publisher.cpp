#include "internal/services/scheduler/publisher.h"

#include <algorithm>
#include <string>

#include "internal/helpers/datetime/blog_zone.h"
#include "internal/helpers/datetime/datetime.h"
#include "internal/interfaces/article_schedule_repository.h"
#include "internal/interfaces/env.h"
#include "internal/interfaces/cache.h"
#include "internal/services/change/change.h"
#include "lib/log/log.h"

namespace scheduler {
namespace {

// Says a failure once, until `failing` is cleared by a success.
void Failed(bool& failing, const errors::Error& error) {
  if (!failing) logging::Print("scheduled publishing failed: " + error.Message());
  failing = true;
}

}  // namespace

Publisher::Publisher(const interfaces::IApp& app, interfaces::FineClock clock)
    : app_(app),
      clock_(std::move(clock)),
      zone_(helpers::BlogZone(app.GetEnvService())),
      thread_([this] { Run(); }) {}

Publisher::~Publisher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Publisher::Run() {
  bool stale = true;  // the next moment is to be read
  uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    std::chrono::milliseconds sleep = kLongestSleep;
    // Taken before the read: a change that ends after it moves it again.
    if (const uint64_t generation = CacheGeneration(); stale || generation != seen) {
      seen = generation;
      stale = !ReadNext();
    } else if (next_ && clock_() >= next_->at) {
      // Read again after it whatever happened; at once when it worked.
      stale = true;
      if (PublishDue()) sleep = std::chrono::milliseconds(0);
    }
    if (!stale && next_) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(next_->at - clock_());
      sleep = std::clamp(left, std::chrono::milliseconds(0), kLongestSleep);
    }
    lock.lock();
    if (sleep > std::chrono::milliseconds(0)) wake_.wait_for(lock, sleep, [this] { return stopping_; });
  }
}

bool Publisher::ReadNext() {
  const auto read_at = clock_();
  auto next = app_.GetArticleScheduleRepository().Next(context::Background());
  if (!next) {
    Failed(reading_fails_, next.error());
    return false;
  }
  reading_fails_ = false;
  next_.reset();
  if (*next) {
    // A moment that does not read as one is taken by the database's clock.
    auto civil = helpers::ParseDateTime((*next)->At);
    const auto at = civil ? std::chrono::system_clock::time_point(helpers::InstantOf(zone_, *civil))
                          : read_at + (*next)->Until;
    next_ = Moment{.at = at, .stored = std::move((*next)->At)};
  }
  return true;
}

bool Publisher::PublishDue() {
  const auto& schedules = app_.GetArticleScheduleRepository();
  auto published = change::Store(
      {app_.GetDBService(), app_.GetCacheSync(), app_.GetCacheService()}, context::Background(),
      [&](const context::Context& tx) -> errors::Result<bool> {
        auto count = schedules.PublishDue(tx, next_->stored);
        if (!count) return errors::Fail(count.error());
        return *count > 0;
      },
      // Not stored: the next look publishes them again.
      [](const context::Context&) -> errors::Result<bool> { return false; });
  if (!published) {
    Failed(publishing_fails_, published.error());
    return false;
  }
  publishing_fails_ = false;
  return true;
}

uint64_t Publisher::CacheGeneration() const {
  // No page is kept under the empty key: the lookup gives the count alone.
  return app_.GetCacheService().Get({}).generation;
}

std::unique_ptr<Publisher> Init(const interfaces::IApp& app, interfaces::FineClock clock) {
  if (!app.GetArticleScheduleRepository().Available()) return nullptr;
  return std::make_unique<Publisher>(app, std::move(clock));
}

}  // namespace scheduler

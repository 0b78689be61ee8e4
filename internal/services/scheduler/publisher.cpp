#include "internal/services/scheduler/publisher.h"

#include <algorithm>
#include <string>

#include "internal/services/change/change.h"
#include "lib/log/log.h"
#include "internal/interfaces/article_schedule_repository.h"

namespace scheduler {

Publisher::Publisher(const interfaces::IApp& app) : app_(app), thread_([this] { Run(); }) {}

Publisher::~Publisher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Publisher::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    const std::chrono::milliseconds sleep = PublishDue();
    lock.lock();
    wake_.wait_for(lock, sleep, [this] { return stopping_; });
  }
}

std::chrono::milliseconds Publisher::PublishDue() {
  const auto& schedules = app_.GetArticleScheduleRepository();
  const context::Context& ctx = context::Background();
  auto published = change::Store(
      app_, ctx,
      [&](const context::Context& tx) -> errors::Result<bool> {
        auto count = schedules.PublishDue(tx);
        if (!count) return errors::Fail(count.error());
        return *count > 0;
      },
      // Not stored: the next look publishes them again.
      [](const context::Context&) -> errors::Result<bool> { return false; });
  auto next = published ? schedules.UntilNext(ctx) : errors::Result<std::optional<std::chrono::milliseconds>>();
  if (!published || !next) {
    if (!failing_) {
      logging::Print("scheduled publishing failed: " + (published ? next.error() : published.error()).Message());
    }
    failing_ = true;
    return kLongestSleep;
  }
  failing_ = false;
  if (!*next) return kLongestSleep;
  return std::clamp(**next, std::chrono::milliseconds(0), kLongestSleep);
}

std::unique_ptr<Publisher> Init(const interfaces::IApp& app) {
  if (!app.GetArticleScheduleRepository().Available()) return nullptr;
  return std::make_unique<Publisher>(app);
}


}  // namespace scheduler

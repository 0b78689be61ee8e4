#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "internal/interfaces/app.h"
#include "internal/interfaces/clock.h"
#include "lib/errors/error.h"
#include "lib/zone/zone.h"

namespace scheduler {

// The longest the publisher sleeps before it looks, in memory alone,
// whether its clock has reached the next moment and whether a change (here
// or, with CACHE_SYNC, in another process) emptied the page cache; also how
// soon it tries again after a failure.
inline constexpr std::chrono::milliseconds kLongestSleep{1000};

// Publishes scheduled articles at their moment, on a thread of its own. It
// reads the next moment at start, after every change (each empties the page
// cache, whose generation it watches) and after every publishing, and runs
// no statement in between. When its clock reaches the moment, it publishes
// what was scheduled up to it as one change, which empties the page
// caches; with several processes on one database the change lock lets
// exactly one publish each article. What fell due while the blog was down
// is published at once. A stored moment is a reading of the blog's zone's
// wall clock (BLOG_TIME_ZONE), so it comes when the clock reaches it there.
class Publisher {
 public:
  Publisher(const interfaces::IApp& app, interfaces::FineClock clock);
  // Stops the thread; a publishing in progress ends first.
  ~Publisher();
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

 private:
  struct Moment {
    std::chrono::system_clock::time_point at;  // by clock_
    std::string stored;                        // as the table holds it
  };

  void Run();
  // Each gives whether it worked; its failure (the database away) is said
  // once until it works again.
  bool ReadNext();
  bool PublishDue();
  // How many times the page cache has been emptied.
  uint64_t CacheGeneration() const;

  const interfaces::IApp& app_;
  const interfaces::FineClock clock_;
  const zone::Zone zone_;
  // Touched by the thread only.
  std::optional<Moment> next_;
  bool reading_fails_ = false;
  bool publishing_fails_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

// None when the schedule table is missing.
std::unique_ptr<Publisher> Init(const interfaces::IApp& app,
                                interfaces::FineClock clock = interfaces::SystemTimePoint);

}  // namespace scheduler

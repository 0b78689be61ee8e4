#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "internal/interfaces/app.h"

namespace scheduler {

// The longest the publisher sleeps before it looks again, so a moment set a
// second ahead, by this process or another, is kept to within a second.
inline constexpr std::chrono::milliseconds kLongestSleep{1000};

// Publishes scheduled articles at their moment, on a thread of its own: it
// sleeps until the next moment (at most kLongestSleep), then publishes what
// is due as one change, which empties the page caches; with several
// processes on one database the change lock lets exactly one publish each
// article. What fell due while the blog was down is published at once.
class Publisher {
 public:
  explicit Publisher(const interfaces::IApp& app);
  // Stops the thread; a publishing in progress ends first.
  ~Publisher();
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;

 private:
  void Run();
  // Publishes what is due; gives how long to sleep. A failure (the database
  // away) is said once until publishing works again.
  std::chrono::milliseconds PublishDue();

  const interfaces::IApp& app_;
  bool failing_ = false;  // touched by the thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

// None when the schedule table is missing.
std::unique_ptr<Publisher> Init(const interfaces::IApp& app);

}  // namespace scheduler

#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "internal/interfaces/cache.h"
#include "lib/http/representations.h"

namespace cache {

// Makes the compressed forms of kept pages after they were answered, one at
// a time on a thread of its own, so that a miss never waits for compression
// and compression never takes a thread that pages are built on. Each form
// is made only once a client asked for it. What is asked beyond the queue's
// room is dropped: the next request for the page asks again.
class LaterCompression {
 public:
  explicit LaterCompression(interfaces::ICache& cache, std::size_t queue_room = 64);
  LaterCompression(const LaterCompression&) = delete;
  LaterCompression& operator=(const LaterCompression&) = delete;
  // Finishes the form at hand; the rest are dropped.
  ~LaterCompression();

  // Asks for `coding` of the rendering kept under `key` whose body is `body`
  // and whose representations are `kept` (they live as long as `body`).
  void Ask(std::string_view key, std::shared_ptr<const std::string> body, const http::Representations& kept,
           http::Coding coding);

  // Waits until every form asked for so far is made or dropped.
  void Drain();

 private:
  struct Job {
    std::string key;
    std::shared_ptr<const std::string> body;
    const http::Representations* kept;
    http::Coding coding;
  };

  void Run(std::stop_token stop);

  interfaces::ICache& cache_;
  const std::size_t room_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  const std::string* busy_with_ = nullptr;  // the body of the job at hand
  http::Coding busy_coding_ = http::Coding::kIdentity;
  std::jthread thread_;  // last: it uses the rest
};

}  // namespace cache

#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/deploy/front_client.h"

namespace deploytest {

// Readers of the public pages through the front: `threads` loops of GETs,
// each a run of curl batches over one connection, until stopped or each
// has made `max_batches` batches.
class Readers {
 public:
  Readers(const FrontClient& client, int threads, int max_batches);
  ~Readers() { Stop(); }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;

  // Returns once the readers have made `count` more requests, or after `timeout_ms`.
  void WaitForMore(int64_t count, int timeout_ms);
  void Stop();

  int64_t Total() const { return total_; }
  int64_t Failed() const;
  // How many answers had each status (0: none came).
  std::map<int, int64_t> Statuses() const;

 private:
  void Read(const FrontClient& client, int max_batches);

  std::atomic<bool> stop_{false};
  std::atomic<int64_t> total_{0};
  mutable std::mutex mutex_;
  std::map<int, int64_t> statuses_;
  std::vector<std::thread> threads_;
};

}  // namespace deploytest

#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "lib/metrics/sample.h"

namespace metrics {

// Samples the process and the host once when made and then once per period
// on a thread of its own, until it is destroyed (which stops and joins it).
class Sampler {
 public:
  explicit Sampler(std::chrono::milliseconds period = kSamplePeriod);
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  // A copy of the latest sample, all values from the same reading.
  Sample Latest() const;

 private:
  void Store(const Sample& sample);

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  Sample latest_;
  std::jthread thread_;  // last: stopped and joined before the members it uses go
};

}  // namespace metrics

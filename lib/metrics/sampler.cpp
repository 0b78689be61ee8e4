#include "lib/metrics/sampler.h"

#include "lib/metrics/proc_reader.h"

namespace metrics {

Sampler::Sampler(std::chrono::milliseconds period) {
  const SystemUnits units = CurrentUnits();
  Readings first = ReadProc();
  latest_ = MakeSample(first, nullptr, units);
  thread_ = std::jthread([this, period, units, previous = std::move(first)](std::stop_token stop) mutable {
    auto next = previous.taken + period;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait_until(lock, stop, next, [] { return false; });
        if (stop.stop_requested()) return;
      }
      Readings now = ReadProc();
      Store(MakeSample(now, &previous, units));
      previous = std::move(now);
      next += period;
      // After a long stall (a suspended machine), sample again one period on
      // instead of catching up.
      if (next < previous.taken) next = previous.taken + period;
    }
  });
}

Sample Sampler::Latest() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

void Sampler::Store(const Sample& sample) {
  std::lock_guard lock(mutex_);
  latest_ = sample;
}

}  // namespace metrics

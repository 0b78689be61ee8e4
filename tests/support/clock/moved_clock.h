#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace testclock {

// The clock `C` (std::chrono's system or steady clock), moved ahead by what
// the test says, so that a test ends a span of time without waiting for it.
// The clock handed out reads this object, which outlives its users.
template <class C>
class MovedClock {
 public:
  std::function<typename C::time_point()> Clock() {
    return [this] { return C::now() + std::chrono::milliseconds(ahead_ms_.load()); };
  }
  typename C::time_point Now() const { return C::now() + std::chrono::milliseconds(ahead_ms_.load()); }
  void MoveAhead(std::chrono::milliseconds by) { ahead_ms_ += by.count(); }
  // From here on it reads `at`, and goes on from there.
  void MoveTo(typename C::time_point at) {
    ahead_ms_ = std::chrono::duration_cast<std::chrono::milliseconds>(at - C::now()).count();
  }

 private:
  std::atomic<int64_t> ahead_ms_{0};
};

}  // namespace testclock

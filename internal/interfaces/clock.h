#pragma once

#include <chrono>
#include <ctime>
#include <functional>

namespace interfaces {

// The wall clock, in seconds since the epoch. The template function `now`
// and the validity of cached rendered pages read the same one, so a test can
// move both across midnight together.
using Clock = std::function<std::time_t()>;

inline std::time_t SystemTime() { return std::time(nullptr); }

// The same wall clock to the microsecond, for what waits for a moment (the
// scheduled publishing), so that a test can move it ahead by hours.
using FineClock = std::function<std::chrono::system_clock::time_point()>;

inline std::chrono::system_clock::time_point SystemTimePoint() { return std::chrono::system_clock::now(); }

// A clock that never goes back, for what measures spans of time (the error
// reports' windows, the cache-sync poll), so that a test can end a span by
// moving it ahead instead of waiting.
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

inline std::chrono::steady_clock::time_point SteadyTime() { return std::chrono::steady_clock::now(); }

// A span of that clock's time, [from, until).
struct TimeSpan {
  std::time_t from = 0;
  std::time_t until = 0;

  bool Holds(std::time_t t) const { return from <= t && t < until; }
  bool operator==(const TimeSpan&) const = default;
};

}  // namespace interfaces

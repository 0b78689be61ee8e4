#pragma once

#include <ctime>
#include <functional>

namespace interfaces {

// The wall clock, in seconds since the epoch. The template function `now`
// and the validity of cached rendered pages read the same one, so a test can
// move both across midnight together.
using Clock = std::function<std::time_t()>;

inline std::time_t SystemTime() { return std::time(nullptr); }

}  // namespace interfaces

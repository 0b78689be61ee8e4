#pragma once

#include <ctime>

namespace cache {

// A span of time, [from, until).
struct TimeSpan {
  std::time_t from = 0;
  std::time_t until = 0;

  bool Holds(std::time_t t) const { return from <= t && t < until; }
};

// The local calendar year that holds `t`: from Jan 1 00:00 local time of
// that year to Jan 1 00:00 of the next. The public pages print nothing of
// the time but the local year, so a rendering stays what a render gives for
// this long. Reads the time zone (under a process-wide lock): once per render,
// not per request.
TimeSpan LocalYear(std::time_t t);

}  // namespace cache

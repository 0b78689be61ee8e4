#pragma once

#include <ctime>

#include "internal/interfaces/clock.h"

namespace cache {

// The local calendar year that holds `t`: from Jan 1 00:00 local time of
// that year to Jan 1 00:00 of the next. The public pages print nothing of
// the time but the local year, so a rendering stays what a render gives for
// this long. Reads the time zone (under a process-wide lock): once per render,
// not per request.
interfaces::TimeSpan LocalYear(std::time_t t);

}  // namespace cache

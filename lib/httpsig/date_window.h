#pragma once

#include <chrono>
#include <ctime>
#include <string_view>

#include "lib/errors/error.h"

namespace httpsig {

// How far a signed request's time may lie from the receiver's clock.
struct DateWindow {
  std::chrono::seconds max_age = std::chrono::hours(12);  // how old it may be
  std::chrono::seconds skew = std::chrono::hours(1);      // how far ahead it may be
};

// Whether the moment `at` (seconds since the epoch) lies within `window`
// of `now`: no older than max_age, no later than skew ahead.
errors::Result<> CheckMoment(std::time_t at, std::time_t now, DateWindow window = {});

// The same for a Date header (an HTTP-date); one that cannot be read fails.
errors::Result<> CheckDate(std::string_view date, std::time_t now, DateWindow window = {});

}  // namespace httpsig

#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "lib/errors/error.h"

namespace helpers {

// A point in time, to the second, in UTC.
using Time = std::chrono::sys_seconds;

// Reads a stored publication time "YYYY-MM-DD HH:MM:SS" as UTC. A fraction of
// a second ("." or "," and digits) may follow the seconds and is dropped;
// anything else after the seconds, or a date that does not exist, fails with
// an error that quotes the text.
errors::Result<Time> ParseDateTime(std::string_view text);

// The stored publication time when `posted` names the day it already has
// ("2021-03-05" and "2021-03-05 14:30:00"), so that correcting an article
// keeps its time of day; otherwise what was posted, unchanged.
std::string KeepTimeOfDay(std::string_view posted, std::string_view stored);

// "5 марта 2021": day without a leading zero, month in the genitive, year.
std::string FormatDateStr(Time t);

// "2021-03-05", the value format of a date input field.
std::string FormatDateForm(Time t);

// "2021-03-05T14:07:09Z": RFC 3339 in UTC, as feeds, sitemaps and
// structured data write a moment.
std::string FormatDateTimeRFC3339(Time t);

}  // namespace helpers

#pragma once

#include <chrono>
#include <ctime>
#include <string_view>
#include <string>

#include "internal/interfaces/env.h"
#include "lib/zone/zone.h"

namespace helpers {

// The zone the blog's dates and times are meant in: BLOG_TIME_ZONE, or the
// process's own zone when that is empty or names no zone.
zone::Zone BlogZone(const interfaces::IEnv& env);

// "UTC+3", "UTC+5:30", "UTC−3" (with a minus sign), "UTC" for no offset.
std::string OffsetText(std::chrono::seconds offset);

// How a time of `zone` is said beside it, with the offset it has at `at`:
// "по московскому времени (UTC+3)" for Europe/Moscow, the zone's adjective
// for the other zones of Russia, "по времени UTC" for UTC itself, and
// "по времени Europe/Berlin (UTC+1)" for any other.
std::string ZoneText(const zone::Zone& zone, zone::Instant at);

// The zone's text for a stored moment "YYYY-MM-DD HH:MM:SS" of its wall
// clock, with the offset of that moment; empty when it does not parse.
std::string ZoneTextOf(const zone::Zone& zone, std::string_view stored);

// The year the zone's wall clock shows at `now`.
int YearOf(const zone::Zone& zone, std::time_t now);

// The moment the wall clock of `zone` reads as `civil`, for the zone's
// reading kept as a helpers::Time ("YYYY-MM-DD HH:MM:SS" parsed as if UTC).
zone::Instant InstantOf(const zone::Zone& zone, std::chrono::sys_seconds civil);

// `at` as the wall clock of `zone` reads it, kept the same way.
std::chrono::sys_seconds CivilOf(const zone::Zone& zone, zone::Instant at);

}  // namespace helpers

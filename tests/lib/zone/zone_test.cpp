/*
 * Checks the lookup of zones by name, their offset from UTC at a given moment, and the conversion
 * between wall-clock readings and moments. Two helpers turn plain calendar fields into the two
 * kinds of value: a moment in UTC, and a reading tied to no zone. The offset and conversion tests
 * walk tables of cases and name the current one when it fails. All dates are fixed, so the day of
 * the run plays no part.
 */
#include "lib/zone/zone.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;

zone::Instant At(int y, unsigned m, unsigned d, int h, int min) {
  return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min);
}
// `local_days` carries no offset: the same fields mean different moments until a zone interprets
// them.
zone::Civil Reading(int y, unsigned m, unsigned d, int h, int min) {
  return local_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min);
}

TEST(Zone, KnownNamesOnly) {
  EXPECT_TRUE(zone::Zone::Named("Europe/Moscow").has_value());
  EXPECT_EQ(zone::Zone::Named("Europe/Moscow")->Name(), "Europe/Moscow");
  for (const char* unknown : {"", "Europe/Nowhere", "Moscow", "UTC+3"}) {
    EXPECT_FALSE(zone::Zone::Named(unknown).has_value()) << unknown;
  }
}

// Offsets as the zone data has them, summer time and the zone's own history
// included: Moscow kept UTC+4 from 2011 to 2014.
TEST(Zone, OffsetAtAMoment) {
  struct Case {
    const char* zone;
    zone::Instant at;
    seconds offset;
  };
  const Case cases[] = {
      {"Europe/Moscow", At(2031, 3, 1, 6, 0), hours(3)},
      {"Europe/Moscow", At(2013, 7, 1, 0, 0), hours(4)},
      {"Europe/Berlin", At(2031, 1, 15, 12, 0), hours(1)},
      {"Europe/Berlin", At(2031, 7, 15, 12, 0), hours(2)},
      {"Asia/Kolkata", At(2031, 7, 15, 12, 0), hours(5) + minutes(30)},
      {"America/New_York", At(2031, 1, 15, 12, 0), -hours(5)},
      {"UTC", At(2031, 7, 15, 12, 0), seconds(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    // A zone added to the table has to be one that `Named` knows, because the result is
    // dereferenced directly.
    EXPECT_EQ(zone::Zone::Named(c.zone)->OffsetAt(c.at), c.offset);
  }
}

// A wall-clock reading and back; the readings summer time skips and repeats.
// In 2031 Berlin's clocks go 02:00 → 03:00 on 30 March (01:00 UTC) and
// 03:00 → 02:00 on 26 October (01:00 UTC).
TEST(Zone, WallClockReadingsAndMoments) {
  const zone::Zone moscow = *zone::Zone::Named("Europe/Moscow");
  EXPECT_EQ(moscow.ToInstant(Reading(2031, 3, 1, 9, 0)), At(2031, 3, 1, 6, 0));
  EXPECT_EQ(moscow.ToCivil(At(2031, 3, 1, 6, 0)), Reading(2031, 3, 1, 9, 0));

  const zone::Zone berlin = *zone::Zone::Named("Europe/Berlin");
  struct Case {
    const char* what;
    zone::Civil reading;
    zone::Instant moment;
  };
  // Berlin is at UTC+1 in winter and UTC+2 in summer. The skipped 02:30 is read with the offset
  // before the change: 02:30 - 1 h = 01:30 UTC, which the clocks there show as 03:30. The repeated
  // 02:30 takes the summer offset, 00:30 UTC; its second showing would be 01:30 UTC.
  const Case cases[] = {
      {"winter", Reading(2031, 1, 15, 9, 0), At(2031, 1, 15, 8, 0)},
      {"summer", Reading(2031, 7, 15, 9, 0), At(2031, 7, 15, 7, 0)},
      {"just before the skip", Reading(2031, 3, 30, 1, 59), At(2031, 3, 30, 0, 59)},
      {"inside the skip: after it", Reading(2031, 3, 30, 2, 30), At(2031, 3, 30, 1, 30)},
      {"just after the skip", Reading(2031, 3, 30, 3, 0), At(2031, 3, 30, 1, 0)},
      {"shown twice: the first", Reading(2031, 10, 26, 2, 30), At(2031, 10, 26, 0, 30)},
      {"after the repeat", Reading(2031, 10, 26, 3, 0), At(2031, 10, 26, 2, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(berlin.ToInstant(c.reading), c.moment);
  }
}

}  // namespace

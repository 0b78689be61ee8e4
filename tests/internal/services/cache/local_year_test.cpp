// The local year of a moment, in zones with and without summer time, east
// and west of Greenwich, checked against the C library's own mktime.
#include "internal/services/cache/local_year.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>

#include "tests/support/clock/local_time.h"

namespace {

using testclock::LocalTime;

// Runs the test in the zone `TZ` names, and restores the zone after.
class LocalYearTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", GetParam(), 1);
    tzset();
  }
  void TearDown() override {
    if (saved_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", saved_.c_str(), 1);
    }
    tzset();
  }

  std::string saved_;
};

TEST_P(LocalYearTest, SpansTheLocalCalendarYear) {
  for (int year : {1999, 2030, 2031}) {
    const std::time_t start = LocalTime(year, 1, 1, 0, 0, 0);
    const std::time_t next = LocalTime(year + 1, 1, 1, 0, 0, 0);
    for (std::time_t t : {start, LocalTime(year, 1, 1, 12, 0, 0), LocalTime(year, 7, 15, 12, 0, 0),
                          LocalTime(year, 12, 31, 23, 59, 59)}) {
      interfaces::TimeSpan span = cache::LocalYear(t);
      EXPECT_EQ(span.from, start) << year << " at " << t;
      EXPECT_EQ(span.until, next) << year << " at " << t;
      EXPECT_TRUE(span.Holds(t));
    }
    EXPECT_FALSE(cache::LocalYear(start).Holds(start - 1));
    EXPECT_FALSE(cache::LocalYear(start).Holds(next));
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalYearTest,
                         testing::Values("UTC0",
                                         "EST5EDT,M3.2.0,M11.1.0",        // summer time mid-year
                                         "AEST-10AEDT,M10.1.0,M4.1.0/3",  // summer time at New Year
                                         "<+14>-14", "<-0930>9:30"));

}  // namespace

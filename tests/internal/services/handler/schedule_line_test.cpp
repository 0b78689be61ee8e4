#include "internal/services/handler/admin/article/schedule_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ScheduledLineTest, NamesTheDayAndTimeAndTheYearOnlyWhenItIsAnother) {
  struct Case {
    const char* moment;
    int this_year;
    std::string want;
  };
  const Case cases[] = {
      {"2027-03-01 09:00:00", 2027, "Запланирована на 1 марта, 09:00"},
      {"2027-12-31 23:59:00", 2027, "Запланирована на 31 декабря, 23:59"},
      {"2028-01-02 00:05:00", 2027, "Запланирована на 2 января 2028, 00:05"},
      {"2027-03-01 09:00:00.5", 2027, "Запланирована на 1 марта, 09:00"},
      {"2027-02-30 09:00:00", 2027, ""},
      {"2027-03-01", 2027, ""},
      {"", 2027, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(handler::admin::ScheduledLine(c.moment, c.this_year), c.want) << c.moment;
  }
}

}  // namespace

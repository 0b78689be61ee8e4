#include "internal/helpers/datetime/blog_zone.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/env/settings.h"

namespace {

using namespace std::chrono;

const zone::Instant kMarch2031 = sys_days(year(2031) / 3 / 1) + hours(6);
const zone::Instant kJuly2031 = sys_days(year(2031) / 7 / 1) + hours(6);

TEST(BlogZone, HowTheZoneIsSaid) {
  struct Case {
    const char* zone;
    zone::Instant at;
    const char* text;
  };
  const Case cases[] = {
      {"Europe/Moscow", kMarch2031, "по московскому времени (UTC+3)"},
      {"Asia/Yekaterinburg", kMarch2031, "по екатеринбургскому времени (UTC+5)"},
      {"Europe/Kaliningrad", kJuly2031, "по калининградскому времени (UTC+2)"},
      {"Europe/Berlin", kMarch2031, "по времени Europe/Berlin (UTC+1)"},
      {"Europe/Berlin", kJuly2031, "по времени Europe/Berlin (UTC+2)"},
      {"Asia/Kolkata", kMarch2031, "по времени Asia/Kolkata (UTC+5:30)"},
      {"America/St_Johns", kMarch2031, "по времени America/St_Johns (UTC\u22123:30)"},
      {"Etc/UTC", kMarch2031, "по времени UTC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    EXPECT_EQ(helpers::ZoneText(*zone::Zone::Named(c.zone), c.at), c.text);
  }
}

TEST(BlogZone, TheSettingOrTheProcessesZone) {
  EXPECT_EQ(helpers::BlogZone(*testenv::Settings().Set("BLOG_TIME_ZONE", "Asia/Tokyo").Read()).Name(), "Asia/Tokyo");
  const std::string process = zone::Zone::OfProcess().Name();
  EXPECT_EQ(helpers::BlogZone(*testenv::Settings().Read()).Name(), process);
  auto unknown = testenv::Settings().Set("BLOG_TIME_ZONE", "Mars/Olympus").Read();
  EXPECT_EQ(helpers::BlogZone(*unknown).Name(), process);
  EXPECT_EQ(unknown->GetWarnings(),
            std::vector<std::string>{"BLOG_TIME_ZONE names no known time zone: the process's zone is used"});
}

}  // namespace

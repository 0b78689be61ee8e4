#include "internal/helpers/datetime/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

struct GoodCase {
  std::string text;
  std::string date_str;
  std::string date_form;
};

class ParseDateTimeGood : public testing::TestWithParam<GoodCase> {};

TEST_P(ParseDateTimeGood, FormatsTheWrittenDate) {
  const GoodCase& c = GetParam();
  auto time = helpers::ParseDateTime(c.text);
  ASSERT_TRUE(time.has_value()) << time.error().Message();
  EXPECT_EQ(helpers::FormatDateStr(*time), c.date_str);
  EXPECT_EQ(helpers::FormatDateForm(*time), c.date_form);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, ParseDateTimeGood,
    testing::Values(GoodCase{"2021-03-05 14:07:09", "5 марта 2021", "2021-03-05"},
                    GoodCase{"2020-12-31 23:59:59", "31 декабря 2020", "2020-12-31"},
                    GoodCase{"2020-02-29 10:00:00", "29 февраля 2020", "2020-02-29"},
                    GoodCase{"2000-02-29 00:00:00", "29 февраля 2000", "2000-02-29"},
                    GoodCase{"2021-01-15 00:00:00", "15 января 2021", "2021-01-15"},
                    GoodCase{"2021-04-30 12:00:00", "30 апреля 2021", "2021-04-30"},
                    GoodCase{"2021-05-01 12:00:00", "1 мая 2021", "2021-05-01"},
                    GoodCase{"2021-06-30 12:00:00", "30 июня 2021", "2021-06-30"},
                    GoodCase{"2021-07-31 12:00:00", "31 июля 2021", "2021-07-31"},
                    GoodCase{"2021-08-31 12:00:00", "31 августа 2021", "2021-08-31"},
                    GoodCase{"2021-09-30 12:00:00", "30 сентября 2021", "2021-09-30"},
                    GoodCase{"2021-10-31 12:00:00", "31 октября 2021", "2021-10-31"},
                    GoodCase{"2021-11-30 12:00:00", "30 ноября 2021", "2021-11-30"},
                    GoodCase{"0987-06-07 00:00:00", "7 июня 0987", "0987-06-07"},
                    // A fraction after the seconds is read and dropped.
                    GoodCase{"2021-03-05 14:07:09.5", "5 марта 2021", "2021-03-05"},
                    GoodCase{"2021-03-05 14:07:09,123", "5 марта 2021", "2021-03-05"},
                    GoodCase{"2021-12-31 23:59:59.999999999999", "31 декабря 2021", "2021-12-31"}));

TEST(ParseDateTime, ReadsTheTimeOfDayAsUtc) {
  auto time = helpers::ParseDateTime("1970-01-02 03:04:05.75");
  ASSERT_TRUE(time.has_value()) << time.error().Message();
  EXPECT_EQ(time->time_since_epoch().count(), 86400 + 3 * 3600 + 4 * 60 + 5);
}

TEST(ParseDateTime, ShowsTheWrittenDayInAnyLocalZone) {
  for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
    setenv("TZ", zone, 1);
    tzset();
    auto late = helpers::ParseDateTime("2020-12-31 23:59:59");
    auto early = helpers::ParseDateTime("2021-01-01 00:00:00");
    ASSERT_TRUE(late.has_value() && early.has_value());
    EXPECT_EQ(helpers::FormatDateStr(*late), "31 декабря 2020") << zone;
    EXPECT_EQ(helpers::FormatDateStr(*early), "1 января 2021") << zone;
  }
  unsetenv("TZ");
  tzset();
}

struct BadCase {
  std::string text;
  std::string reason;
};

class ParseDateTimeBad : public testing::TestWithParam<BadCase> {};

TEST_P(ParseDateTimeBad, FailsNamingTheText) {
  const BadCase& c = GetParam();
  auto time = helpers::ParseDateTime(c.text);
  ASSERT_FALSE(time.has_value()) << "parsed " << c.text;
  EXPECT_EQ(time.error().Message(), "parsing time \"" + c.text + "\": " + c.reason);
  EXPECT_FALSE(time.error().Status().has_value());
}

const std::string kNotInForm = "not in the form YYYY-MM-DD HH:MM:SS";
const std::string kExtra = "extra text after the seconds";

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseDateTimeBad,
    testing::Values(BadCase{"2021-02-29 10:00:00", "day out of range"},
                    BadCase{"1900-02-29 10:00:00", "day out of range"},
                    BadCase{"2021-04-31 10:00:00", "day out of range"},
                    BadCase{"2021-03-00 10:00:00", "day out of range"},
                    BadCase{"2021-01-32 10:00:00", "day out of range"},
                    BadCase{"0000-00-00 00:00:00", "month out of range"},
                    BadCase{"2021-13-01 10:00:00", "month out of range"},
                    BadCase{"2021-03-05 24:00:00", "hour out of range"},
                    BadCase{"2021-03-05 23:60:00", "minute out of range"},
                    BadCase{"2021-03-05 23:59:60", "second out of range"},
                    BadCase{"", kNotInForm},
                    BadCase{"2021-03-05", kNotInForm},
                    BadCase{"2021-03-05 14:07", kNotInForm},
                    BadCase{"2021-03-05T14:07:09", kNotInForm},
                    BadCase{"2021/03/05 14:07:09", kNotInForm},
                    BadCase{"2021-03-05 14-07-09", kNotInForm},
                    BadCase{"2021-03-05  14:07:09", kNotInForm},
                    BadCase{"2021-3-05 14:07:09", kNotInForm},
                    BadCase{"+021-03-05 14:07:09", kNotInForm},
                    BadCase{"2021-03-05 14:07:0x", kNotInForm},
                    BadCase{"2021-03-05 14:07:09 ", kExtra},
                    BadCase{"2021-03-05 14:07:09Z", kExtra},
                    BadCase{"2021-03-05 14:07:09 +03:00", kExtra},
                    BadCase{"2021-03-05 14:07:09.", kExtra},
                    BadCase{"2021-03-05 14:07:09.5x", kExtra},
                    BadCase{"2021-03-05 14:07:09.5.5", kExtra},
                    BadCase{"2021-03-05 14:07:099", kExtra}));

TEST(ParseDateTime, QuotesControlCharactersInTheError) {
  auto time = helpers::ParseDateTime("2021-03-05 14:07:09\n\"x\\");
  ASSERT_FALSE(time.has_value());
  EXPECT_EQ(time.error().Message(), R"(parsing time "2021-03-05 14:07:09\x0a\"x\\": extra text after the seconds)");
}

TEST(FormatDateTimeRFC3339, WritesTheStoredMomentInUtc) {
  struct Case {
    const char* stored;
    const char* written;
  };
  const Case cases[] = {
      {"2021-03-05 14:07:09", "2021-03-05T14:07:09Z"},
      {"2020-12-31 23:59:59.75", "2020-12-31T23:59:59Z"},
      {"2000-02-29 00:00:00", "2000-02-29T00:00:00Z"},
      {"0987-06-07 09:08:07", "0987-06-07T09:08:07Z"},
  };
  setenv("TZ", "Pacific/Kiritimati", 1);
  tzset();
  for (const Case& c : cases) {
    auto time = helpers::ParseDateTime(c.stored);
    EXPECT_TRUE(time.has_value()) << c.stored;
    if (time) {
      EXPECT_EQ(helpers::FormatDateTimeRFC3339(*time), c.written);
    }
  }
  unsetenv("TZ");
  tzset();
}

TEST(KeepTimeOfDay, OnlyThePostedStoredDayKeepsItsTime) {
  struct Case {
    std::string_view posted, stored, kept;
  };
  const Case cases[] = {
      {"2021-03-05", "2021-03-05 14:30:00", "2021-03-05 14:30:00"},
      {"2021-03-06", "2021-03-05 14:30:00", "2021-03-06"},
      {"2021-03-05", "2021-03-05", "2021-03-05"},
      {"2021-03-0", "2021-03-05 14:30:00", "2021-03-0"},
      {"2021-03-05 09:00:00", "2021-03-05 14:30:00", "2021-03-05 09:00:00"},
      {"", "2021-03-05 14:30:00", ""},
      {"2021-03-05", "2021-03-05T14:30:00", "2021-03-05"},
  };
  for (const Case& c : cases) EXPECT_EQ(helpers::KeepTimeOfDay(c.posted, c.stored), c.kept) << c.posted << " / " << c.stored;
}

}  // namespace

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/strings/ascii.h"
#include "lib/strings/int64.h"

namespace {

TEST(ParseInt64, ReadsSignedDecimalsInRange) {
  struct Case {
    std::string text;
    std::optional<int64_t> value;
  } cases[] = {
      {"7", 7},
      {"007", 7},
      {"-3", -3},
      {"+12", 12},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"7a", std::nullopt},
      {"1.5", std::nullopt},
      {" 1", std::nullopt},
      {"3,5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(strings::ParseInt64(c.text), c.value) << c.text;
}

TEST(AsciiCase, IgnoresOnlyAsciiLetterCase) {
  EXPECT_TRUE(strings::EqualsIgnoreCase("Basic", "bASIC"));
  EXPECT_FALSE(strings::EqualsIgnoreCase("Basic", "Basi"));
  EXPECT_FALSE(strings::EqualsIgnoreCase("Тег", "тег"));  // UTF-8 bytes are compared as they are
  EXPECT_TRUE(strings::StartsWithIgnoreCase("/ADMIN/tag", "/admin"));
  EXPECT_TRUE(strings::StartsWithIgnoreCase("/administrator", "/admin"));
  EXPECT_FALSE(strings::StartsWithIgnoreCase("/adm", "/admin"));
  EXPECT_EQ(strings::AsciiLower("/TAG/Го"), "/tag/Го");
}

}  // namespace

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/encoding/base64.h"
#include "lib/encoding/percent.h"

namespace {

TEST(Base64, EncodesAndDecodesBack) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"Username:", "VXNlcm5hbWU6"},
      {"Password:", "UGFzc3dvcmQ6"},
      {std::string("\xff\x00\xfe\x10", 4), "/wD+EA=="},
      {"пароль", "0L/QsNGA0L7Qu9GM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encoding::Base64Encode(c.bytes), c.text);
    EXPECT_EQ(encoding::Base64Decode(c.text), c.bytes) << c.text;
  }
}

TEST(Base64, RefusesWhatIsNotBase64) {
  for (std::string text : {"Zg=", "Zg", "Z===", "====", "Zm9v=", "Zg==Zg==", "Zm9v!AAA", "Zm 9", "=Zg=", "Zm9\n",
                           "User Name"}) {
    EXPECT_FALSE(encoding::Base64Decode(text).has_value()) << text;
  }
}

TEST(PercentDecode, DecodesEscapesAndOptionallyPlus) {
  struct Case {
    std::string text;
    bool plus_is_space;
    std::optional<std::string> decoded;
  } cases[] = {
      {"", false, ""},
      {"a%20b", false, "a b"},
      {"%D0%bf", false, "\xD0\xBF"},
      {"a+b", false, "a+b"},
      {"a+b", true, "a b"},
      {"%2B", true, "+"},
      {"100%", false, std::nullopt},
      {"%4", false, std::nullopt},
      {"%zz", false, std::nullopt},
      {"%%41", false, std::nullopt},
      {"%00", false, std::string("\0", 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encoding::PercentDecode(c.text, c.plus_is_space), c.decoded) << c.text;
  }
}

}  // namespace

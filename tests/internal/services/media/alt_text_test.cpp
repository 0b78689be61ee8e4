#include <gtest/gtest.h>

#include <variant>

#include "internal/services/media/alt_texts.h"

namespace {

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(CleanAltTextTest, KeepsTheTextButItsEndsAndControlCharacters) {
  struct Case {
    std::string typed;
    std::string stored;
  } cases[] = {
      {"Кот на окне", "Кот на окне"},
      {"  \t Кот \u00A0", "Кот"},                       // Unicode space at the ends too
      {"две\r\nстроки\tи\x7f", "две  строки и"},          // each control character a space
      {"\"<b>&'", "\"<b>&'"},                           // escaped where printed, not here
      {"", ""},
      {Repeat("ж", 300), Repeat("ж", 300)},             // characters are counted, not bytes
      {" " + Repeat("a", 300) + " ", Repeat("a", 300)},  // counted after the ends go
  };
  for (const Case& c : cases) {
    auto cleaned = media::CleanAltText(c.typed);
    ASSERT_TRUE(std::holds_alternative<std::string>(cleaned)) << c.typed;
    EXPECT_EQ(std::get<std::string>(cleaned), c.stored);
  }
}

TEST(CleanAltTextTest, RefusesATextTooLongOrNotUtf8) {
  struct Case {
    std::string typed;
    std::string message;
  } cases[] = {
      {Repeat("ж", 301), "Описание длиннее 300 символов (сейчас 301): сократите его."},
      {Repeat("a", 1000), "Описание длиннее 300 символов (сейчас 1000): сократите его."},
      {"кот\xff", "Описание пришло повреждённым: введите его ещё раз."},
  };
  for (const Case& c : cases) {
    auto cleaned = media::CleanAltText(c.typed);
    ASSERT_TRUE(std::holds_alternative<media::AltRefusal>(cleaned)) << c.typed.size();
    EXPECT_EQ(std::get<media::AltRefusal>(cleaned).message, c.message);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "lib/validate/upper_first.h"

namespace {

TEST(UpperFirst, UpperCasesTheFirstCodePointOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"название обязательное поле", "Название обязательное поле"},
      {"ёлка", "Ёлка"},
      {"élan", "Élan"},
      {"abc def", "Abc def"},
      {"Уже", "Уже"},
      {"1 символ", "1 символ"},
      {"ıx", "Ix"},   // two bytes become one
      {"ɐb", "Ɐb"},   // two bytes become three
      {"ß", "ß"},     // no single upper-case code point
      {"", ""},
      {"\xff" "abc", "\xff" "abc"},  // not UTF-8: left alone
      {"\xd0", "\xd0"},              // a sequence cut short
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(validate::UpperFirst(text), expected) << text;
}

}  // namespace

#include "internal/helpers/outline/heading_id.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using helpers::HeadingID;
using helpers::UniqueID;

TEST(HeadingID, TransliteratesAndJoinsWordsWithHyphens) {
  struct Case {
    const char* text;
    const char* id;
  };
  const Case cases[] = {
      {"Горутина — это дёшево", "gorutina-eto-deshevo"},
      {"declare(strict_types=1)", "declare-strict-types-1"},
      {"Что ещё дал PHP 8", "chto-esche-dal-php-8"},
      {"Жёлтый ёж, съешь щи!", "zheltyy-ezh-sesh-schi"},
      {"Юла, яма, цех, хор, эхо", "yula-yama-tseh-hor-eho"},
      {"ЗАГЛАВНЫЕ Буквы", "zaglavnye-bukvy"},
      {"Їжак і ґанок є", "yizhak-i-ganok-ye"},
      {"за\u0301мок и пере\u00ADнос", "zamok-i-perenos"},  // marks inside a word keep it whole
      {"  -- Go --  ", "go"},
      {"Ελληνικά and Go", "and-go"},  // letters without a Latin spelling are left out
      {"日本語", "section"},
      {"— … —", "section"},
      {"", "section"},
  };
  for (const Case& c : cases) EXPECT_EQ(HeadingID(c.text), c.id) << c.text;
}

TEST(HeadingID, StaysWithin64BytesCutAtAWordsEnd) {
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += "слово ";
  std::string ten = "slovo";
  for (int i = 1; i < 10; ++i) ten += "-slovo";  // 59 bytes; the eleventh word would make 65
  EXPECT_EQ(HeadingID(eleven), ten);
  // A single longer word is cut inside.
  EXPECT_EQ(HeadingID(std::string(70, 'a')), std::string(64, 'a'));
  EXPECT_EQ(HeadingID(std::string(64, 'a') + " b"), std::string(64, 'a'));
}

TEST(UniqueID, NumbersAnIdThatIsTaken) {
  std::set<std::string, std::less<>> taken = {"intro", "intro-2", "other"};
  EXPECT_EQ(UniqueID("fresh", taken), "fresh");
  EXPECT_EQ(UniqueID("fresh", taken), "fresh-2");
  EXPECT_EQ(UniqueID("intro", taken), "intro-3");
  EXPECT_EQ(UniqueID("intro", taken), "intro-4");
  EXPECT_TRUE(taken.contains("fresh") && taken.contains("fresh-2") && taken.contains("intro-4"));
}

}  // namespace

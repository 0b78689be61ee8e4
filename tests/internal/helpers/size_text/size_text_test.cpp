#include "internal/helpers/size_text/size_text.h"

#include <gtest/gtest.h>

namespace {

TEST(MediaSizeText, SaysSizesAsPeopleRead)  {
  constexpr uint64_t KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;
  struct Case {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 Б"},
      {1023, "1023 Б"},
      {1024, "1 КБ"},
      {1535, "1 КБ"},
      {1536, "2 КБ"},
      {34 * KiB + 100, "34 КБ"},
      {1023 * KiB, "1023 КБ"},
      {MiB - 100, "1 МБ"},  // never "1024 КБ"
      {MiB + MiB / 5, "1,2 МБ"},
      {4 * MiB, "4 МБ"},
      {10 * MiB - 1, "10 МБ"},
      {10 * MiB + MiB / 2, "11 МБ"},
      {512 * MiB, "512 МБ"},
      {3 * GiB + GiB / 2, "3,5 ГБ"},
  };
  for (const Case& c : cases) EXPECT_EQ(helpers::SizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace

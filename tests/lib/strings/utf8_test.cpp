/*
 * Checks that UTF-8 text is decoded, encoded, validated and cut at whole characters. One table of
 * byte sequences drives both DecodeUtf8 and IsValidUtf8, so the two must agree on what is
 * well-formed. AppendUtf8 is checked by decoding what it wrote, and Utf8Boundary by trying
 * successive limits on one mixed text. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/strings/utf8.h"

namespace {

struct DecodeCase {
  const char* name;
  // A plain literal ends at its first zero byte, so the NUL case builds its string with an
  // explicit count.
  std::string bytes;
  char32_t code;       // when well-formed
  std::size_t length;  // 0: no character
};

TEST(Utf8, DecodesStrictlyAndRefusesEveryIllFormedSequence) {
  const DecodeCase cases[] = {
      {"ASCII", "A", U'A', 1},
      {"NUL", std::string(1, '\0'), 0, 1},
      {"smallest of two bytes", "\xC2\x80", 0x80, 2},
      {"Cyrillic", "Ж", U'Ж', 2},
      {"largest of two bytes", "\xDF\xBF", 0x7FF, 2},
      {"smallest of three bytes", "\xE0\xA0\x80", 0x800, 3},
      {"last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
      {"first after the surrogates", "\xEE\x80\x80", 0xE000, 3},
      {"largest of three bytes", "\xEF\xBF\xBF", 0xFFFF, 3},
      {"smallest of four bytes", "\xF0\x90\x80\x80", 0x10000, 4},
      {"emoji", "😀", 0x1F600, 4},
      {"largest code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"only the first character counts", "ЖA", U'Ж', 2},
      {"overlong NUL", "\xC0\x80", 0, 0},
      {"overlong slash, lead 0xC1", "\xC1\xAF", 0, 0},
      {"overlong of three bytes", "\xE0\x9F\xBF", 0, 0},
      {"overlong of four bytes", "\xF0\x8F\xBF\xBF", 0, 0},
      {"first surrogate", "\xED\xA0\x80", 0, 0},
      {"last surrogate", "\xED\xBF\xBF", 0, 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"lead 0xF5", "\xF5\x80\x80\x80", 0, 0},
      {"lead 0xFF", "\xFF", 0, 0},
      {"stray continuation byte", "\x80", 0, 0},
      {"two bytes cut short", "\xD0", 0, 0},
      {"three bytes cut short", "\xE2\x82", 0, 0},
      {"four bytes cut short", "\xF0\x9F\x98", 0, 0},
      {"ASCII where a continuation belongs", "\xD0" "A", 0, 0},
      {"a new lead where a continuation belongs", "\xE2\xD0\x96", 0, 0},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const strings::Utf8Char got = strings::DecodeUtf8(c.bytes, 0);
    EXPECT_EQ(got.length, c.length);
    // For a refused sequence only the zero length is promised here; its code is left unchecked.
    if (c.length > 0) {
      EXPECT_EQ(got.code, c.code);
    }
    // The validator reads the whole string, not just the first character. The two still agree
    // because what follows the first character in "ЖA" is well-formed too.
    EXPECT_EQ(strings::IsValidUtf8(c.bytes), c.length > 0);
  }
  // Decoding starts where it is told to.
  EXPECT_EQ(strings::DecodeUtf8("aЖ", 1).code, U'Ж');
}

TEST(Utf8, AppendWritesWhatDecodeReadsAtEveryLength) {
  for (char32_t code : {U'\0', U'A', char32_t{0x7F}, char32_t{0x80}, U'Ж', char32_t{0x7FF}, char32_t{0x800},
                        char32_t{0xD7FF}, char32_t{0xE000}, char32_t{0xFFFF}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    SCOPED_TRACE(static_cast<uint32_t>(code));
    // The leading byte shows that appending keeps what was there. Decoding therefore starts at 1:
    // for U+0800 the string grows to 4 bytes and the length read back is 3.
    std::string out = "x";
    strings::AppendUtf8(out, code);
    const strings::Utf8Char back = strings::DecodeUtf8(out, 1);
    EXPECT_EQ(back.code, code);
    EXPECT_EQ(back.length, out.size() - 1);
  }
  // Fixed bytes catch a mistake that encoder and decoder share, which a round trip would not show.
  std::string euro;
  strings::AppendUtf8(euro, 0x20AC);
  EXPECT_EQ(euro, "\xE2\x82\xAC");
}

TEST(Utf8, ValidationLooksPastLongAsciiRuns) {
  EXPECT_TRUE(strings::IsValidUtf8(""));
  EXPECT_TRUE(strings::IsValidUtf8("plain ASCII text longer than a word, Кириллица и 😀"));
  // The overlong pair starts at offset 16, right after two full eight-byte stretches of ASCII.
  EXPECT_FALSE(strings::IsValidUtf8("sixteen ascii by\xC0\x80tes then an overlong form"));
  EXPECT_FALSE(strings::IsValidUtf8("ends cut short \xE2\x82"));
}

TEST(Utf8, BoundaryNeverFallsInsideACharacter) {
  const std::string text = "aЖ€😀";  // 1 + 2 + 3 + 4 bytes
  // Indexed by the limit. The characters end at 1, 3, 6 and 10, so a limit of 5 falls inside the
  // third and goes back to 3, while 11 is past the end and gives the full 10.
  const std::size_t want[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
  for (std::size_t limit = 0; limit < std::size(want); ++limit) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(strings::Utf8Boundary(text, limit), want[limit]);
  }
  EXPECT_EQ(strings::Utf8Boundary("", 5), 0u);
}

}  // namespace

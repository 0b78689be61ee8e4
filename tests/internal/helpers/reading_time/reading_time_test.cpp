#include "internal/helpers/reading_time/reading_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using helpers::CountWords;
using helpers::ReadingMinutes;

// `n` words of Russian prose inside a paragraph.
std::string Words(int64_t n) {
  std::string text = "<p>";
  for (int64_t i = 0; i < n; ++i) text += i % 2 ? "слово " : "ещё ";
  return text + "</p>";
}

TEST(CountWords, CountsRunsOfLettersAndDigitsOfAnyScript) {
  struct Case {
    const char* text;
    int64_t words;
  };
  const Case cases[] = {
      {"", 0},
      {"   \n\t ", 0},
      {"один", 1},
      {"Горутины и каналы: конкурентность в Go", 6},
      {"кто-то", 2},                   // a hyphen parts words
      {"слово — слово", 2},            // a dash alone is no word
      {"«цитата»… и т.д.", 4},
      {"PHP 8.1 vs C++", 5},          // "8", "1", and "c" of C++
      {"за\u0301мок", 1},              // a stress mark stays inside the word
      {"пере\u00ADнос", 1},            // and so does a soft hyphen
      {"a\u00A0b", 2},                 // a no-break space parts words
      {"\xFF\xFEслово\xC3", 1},        // invalid bytes part words, never count
      {"日本語 ελληνικά", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(CountWords(c.text), c.words) << c.text;
}

TEST(ReadingMinutes, RoundsWordsAtTheReadingSpeedAndIsNeverZero) {
  ASSERT_EQ(helpers::kWordsPerMinute, 180);
  struct Case {
    int64_t words;
    int64_t minutes;
  };
  const Case cases[] = {
      {0, 1}, {1, 1}, {269, 1}, {270, 2}, {449, 2}, {450, 3}, {1800, 10}, {3000, 17},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadingMinutes(Words(c.words)), c.minutes) << c.words << " words";
}

TEST(ReadingMinutes, CountsTheTextNotTheMarkup) {
  // Markup with words in its attributes, a comment, a script and a style
  // count for nothing; the words of code do.
  std::string html;
  for (int i = 0; i < 100; ++i) html += "<span class=\"a b c d e f\" data-x=\"one two three\"></span>";
  html += "<!-- many many many words in a comment --><script>var a = b + c;</script><style>p { x: y }</style>";
  html += Words(170) + "<pre><code>for i := 0; i &lt; n; i++ {}</code></pre>";  // 170 + 6 words
  EXPECT_EQ(ReadingMinutes(html), 1);
  EXPECT_EQ(ReadingMinutes(html + Words(93)), 1);  // 269 words
  EXPECT_EQ(ReadingMinutes(html + Words(94)), 2);  // 270 words
}

}  // namespace

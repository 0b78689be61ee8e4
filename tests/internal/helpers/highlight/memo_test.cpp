// The memory of highlighted texts must answer every text as the highlighter
// does, whatever it keeps or drops.
#include "internal/helpers/highlight/memo.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "internal/helpers/highlight/highlight.h"

namespace {

std::string GoArticle(int n) {
  return "<p>" + std::to_string(n) + "</p><pre><code class=\"language-go\">func f" + std::to_string(n) +
         "() int { return " + std::to_string(n) + " }</code></pre>";
}

TEST(HighlightMemo, AnswersEachTextAsTheHighlighterDoes) {
  struct Case {
    const char* name;
    std::size_t max_bytes;
  };
  const Case cases[] = {
      {"everything kept", helpers::HighlightMemo::kDefaultMaxBytes},
      {"room for about two texts: starts afresh again and again", 700},
      {"no text fits", 10},
  };
  const std::vector<int> order = {1, 2, 1, 3, 2, 1, 4, 4, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    helpers::HighlightMemo memo(c.max_bytes);
    for (int n : order) EXPECT_EQ(memo.Highlight(GoArticle(n)), helpers::HighlightCode(GoArticle(n))) << n;
    // A text without code, and one that differs from a kept text by a byte.
    EXPECT_EQ(memo.Highlight("<p>plain</p>"), "<p>plain</p>");
    std::string near = GoArticle(1);
    near.back() = '!';
    EXPECT_EQ(memo.Highlight(near), helpers::HighlightCode(near));
  }
}

TEST(HighlightMemo, ManyThreadsGetTheirOwnTextsHighlighted) {
  helpers::HighlightMemo memo(2000);  // small, so threads also empty it under each other
  std::vector<std::string> expected;
  for (int n = 0; n < 8; ++n) expected.push_back(helpers::HighlightCode(GoArticle(n)));
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        int n = (i + t) % 8;
        if (memo.Highlight(GoArticle(n)) != expected[n]) ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << t;
}

}  // namespace

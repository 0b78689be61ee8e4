// What a query is taken for, and queries no page should send.

#include <gtest/gtest.h>

#include <random>

#include "tests/lib/search/blog_fixture.h"

namespace search_test {
namespace {

using search::QueryStatus;

TEST(SearchQuery, TellsWhatTheQueryHeld) {
  const search::Index index = IndexOf(BlogArticles());
  struct Case {
    std::string query;
    QueryStatus status;
  } cases[] = {
      {"", QueryStatus::kEmpty},
      {" \t\n", QueryStatus::kEmpty},
      {"-", QueryStatus::kEmpty},
      {"— ! ? ...", QueryStatus::kEmpty},
      {"\"\"", QueryStatus::kEmpty},
      {"и в на", QueryStatus::kStopWordsOnly},
      {"The OF and", QueryStatus::kStopWordsOnly},
      {"её ВСЁ", QueryStatus::kStopWordsOnly},  // "ее", "все"
      {"\"и что\"", QueryStatus::kStopWordsOnly},
      {"и -горутины", QueryStatus::kStopWordsOnly},
      {"-горутины", QueryStatus::kExclusionsOnly},
      {"-\"fan out\" -и", QueryStatus::kExclusionsOnly},
      {"и горутины", QueryStatus::kWords},
      {"кубернетес", QueryStatus::kWords},
  };
  for (const Case& c : cases) {
    search::Page page = index.Search(c.query);
    EXPECT_EQ(page.status, c.status) << c.query;
    if (c.status != QueryStatus::kWords) {
      EXPECT_EQ(page.total, 0u) << c.query;
      EXPECT_TRUE(page.hits.empty()) << c.query;
    }
  }
  EXPECT_EQ(SortedIds(index.Search("и горутины")), (std::vector<int64_t>{1, 2, 6}));
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Whatever arrives, the search and the snippets answer.
TEST(SearchQuery, AnswersHostileInput) {
  const search::Index index = IndexOf(BlogArticles());
  std::string many_words;
  for (int i = 0; i < 1000; ++i) many_words += "горутины ";
  std::string quotes_and_minuses;
  for (int i = 0; i < 5000; ++i) quotes_and_minuses += i % 3 == 0 ? "-\"" : "«-";
  std::string stop_words;
  for (int i = 0; i < 3000; ++i) stop_words += "и ";
  const std::string inputs[] = {
      RandomBytes(10 * 1024, 1),
      RandomBytes(10 * 1024, 2),
      quotes_and_minuses,
      std::string(10 * 1024, '-'),
      std::string(10 * 1024, '"'),
      std::string(10 * 1024, 'a'),  // one word, too long to be indexed
      many_words,
      stop_words,
      std::string("горутины\0каналы", 15),
      "\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82",  // overlong, surrogate, past U+10FFFF, cut
      "-\"", "\"-\"", "«»«»", "\"\"\"горутины", "--горутины", "-\"-\"-",
  };
  for (const std::string& input : inputs) {
    const std::string shown = input.substr(0, 40);
    search::Page page = index.Search(input);
    EXPECT_LE(page.hits.size(), 10u) << shown;
    EXPECT_LE(page.total, BlogArticles().size()) << shown;
    EXPECT_GE(page.total, page.hits.size()) << shown;
    for (const Article& article : BlogArticles()) (void)index.Snippet(page, article.text);
    (void)index.Snippet(page, input);
  }
  // The long ones still read as what they are.
  EXPECT_EQ(SortedIds(index.Search(many_words)), (std::vector<int64_t>{1, 2, 6}));
  EXPECT_EQ(index.Search(stop_words).status, QueryStatus::kStopWordsOnly);
  EXPECT_EQ(index.Search(std::string(10 * 1024, 'a')).total, 0u);
  EXPECT_EQ(index.Search("--горутины").status, QueryStatus::kExclusionsOnly);
}

}  // namespace
}  // namespace search_test

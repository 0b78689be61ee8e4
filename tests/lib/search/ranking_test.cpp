// The order of the results, and pages of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "tests/lib/search/blog_fixture.h"

namespace search_test {
namespace {

TEST(SearchRanking, OrdersByFieldCountAndLength) {
  struct Case {
    std::string what;
    std::vector<Article> articles;
    std::string query;
    std::vector<int64_t> order;
  } cases[] = {
      {"a title match above a text match",
       {{1, "Заметка", "", "Планировщик раздаёт задачи."}, {2, "Планировщик", "", "Раздаёт задачи."}},
       "планировщик",
       {2, 1}},
      {"a tag above the text",
       {{1, "Заметка", "", "Про runtime."}, {2, "Заметка", "Runtime", "Про это."}},
       "runtime",
       {2, 1}},
      {"more occurrences above fewer",
       {{1, "Заметка", "", "кот пёс пёс пёс"}, {2, "Заметка", "", "кот кот кот пёс"}},
       "кот",
       {2, 1}},
      {"a short text above a long one",
       {{1, "Заметка", "", "кот и ещё много других слов про всё подряд без конца"}, {2, "Заметка", "", "кот спит"}},
       "кот",
       {2, 1}},
      {"a rare word weighs more than a common one",
       {{1, "Заметка", "", "кот кот пёс"}, {2, "Заметка", "", "кот пёс пёс"}, {3, "Заметка", "", "кот"},
        {4, "Заметка", "", "кот"}},
       "кот пёс",
       {2, 1}},
      {"equal scores by id",
       {{30, "Кот", "", "спит"}, {10, "Кот", "", "спит"}, {20, "Кот", "", "спит"}},
       "кот",
       {10, 20, 30}},
  };
  for (const Case& c : cases) {
    search::Page page = IndexOf(c.articles).Search(c.query);
    EXPECT_EQ(IdsOf(page), c.order) << c.what;
    for (size_t i = 1; i < page.hits.size(); ++i) EXPECT_GE(page.hits[i - 1].score, page.hits[i].score) << c.what;
  }
}

TEST(SearchRanking, PagesThroughAllResults) {
  std::vector<Article> articles;
  for (int i = 1; i <= 25; ++i) {
    std::string text;
    for (int k = 0; k < i % 7 + 1; ++k) text += "тема ";
    articles.push_back({i, "Заметка " + std::to_string(i), "", text + "и другое"});
  }
  articles.push_back({100, "Другое", "", "без того слова"});
  const search::Index index = IndexOf(articles);

  search::Page all = index.Search("тема", 0, 100);
  ASSERT_EQ(all.total, 25u);
  ASSERT_EQ(all.hits.size(), 25u);
  std::vector<int64_t> paged;
  for (size_t offset : {0, 10, 20}) {
    search::Page page = index.Search("тема", offset, 10);
    EXPECT_EQ(page.total, 25u);
    EXPECT_EQ(page.hits.size(), offset == 20 ? 5u : 10u);
    for (const search::Hit& hit : page.hits) paged.push_back(hit.id);
  }
  EXPECT_EQ(paged, IdsOf(all));
  for (size_t i = 1; i < all.hits.size(); ++i) {
    const search::Hit &a = all.hits[i - 1], &b = all.hits[i];
    EXPECT_TRUE(a.score > b.score || (a.score == b.score && a.id < b.id)) << i;
  }

  struct Edge {
    size_t offset, limit, hits;
  } edges[] = {
      {25, 10, 0},
      {24, 10, 1},
      {0, 0, 0},
      {std::numeric_limits<size_t>::max(), 10, 0},
      {5, std::numeric_limits<size_t>::max(), 20},
  };
  for (const Edge& e : edges) {
    search::Page page = index.Search("тема", e.offset, e.limit);
    EXPECT_EQ(page.total, 25u) << e.offset << " " << e.limit;
    EXPECT_EQ(page.hits.size(), e.hits) << e.offset << " " << e.limit;
  }
}

}  // namespace
}  // namespace search_test

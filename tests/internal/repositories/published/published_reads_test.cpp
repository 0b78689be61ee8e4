// The article store's reads for feeds and the sitemap, against MariaDB.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/internal/repositories/store_fixture.h"

namespace {

// Four published articles (newest first: 4, 2, 1, 5), a draft, and tags:
// go on 4, 1 (linked twice) and the draft; php on the draft only; spare on
// none.
constexpr std::string_view kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'one', '2021-03-05 14:07:09', 'Один', '/img/1.png', '<p>1</p>', 'п1', 'k1', 'd1', 1),
 (2, 'two', '2022-01-09 08:00:00', 'Два', NULL, '<p>2</p>', NULL, NULL, NULL, 1),
 (3, 'draft', '2024-01-01 00:00:00', 'Черновик', NULL, '<p>3</p>', NULL, NULL, NULL, 0),
 (4, 'four', '2023-02-28 10:00:00', 'Четыре', NULL, '<p>4</p>', 'п4', NULL, NULL, 1),
 (5, 'five', '2020-01-01 00:00:00', 'Пять', NULL, '<p>5</p>', NULL, NULL, NULL, 1);
INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go'), (2, 'php', 'PHP'), (3, 'spare', 'Запасной');
INSERT INTO article_tag (article_id, tag_id) VALUES (4, 1), (1, 1), (1, 1), (3, 1), (3, 2);
)sql";

class PublishedReadsTest : public StoreTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StoreTest::SetUp());
    Exec(kSeed);
  }
};

std::vector<int64_t> IDs(const std::vector<models::Article>& articles) {
  std::vector<int64_t> ids;
  for (const auto& a : articles) ids.push_back(a.ID);
  return ids;
}

TEST_F(PublishedReadsTest, NewestGivesWholePublishedArticlesUpToTheLimit) {
  auto all = articles_->GetNewest(ctx, 20);
  ASSERT_TRUE(all) << all.error().Message();
  EXPECT_EQ(IDs(*all), (std::vector<int64_t>{4, 2, 1, 5}));
  // Whole rows, as GetByID reads them.
  auto one = articles_->GetByID(ctx, 1);
  ASSERT_TRUE(one);
  EXPECT_EQ((*all)[2], *one);

  auto two = articles_->GetNewest(ctx, 2);
  ASSERT_TRUE(two);
  EXPECT_EQ(IDs(*two), (std::vector<int64_t>{4, 2}));
}

TEST_F(PublishedReadsTest, NewestByTagURLGivesTheTagAndItsPublishedArticles) {
  struct Case {
    const char* url;
    int64_t limit;
    models::Tag tag;
    std::vector<int64_t> articles;
  };
  const Case cases[] = {
      {"go", 20, {1, "Go", "go"}, {4, 1}},
      {"GO", 20, {1, "Go", "go"}, {4, 1}},
      {"go", 1, {1, "Go", "go"}, {4}},
      // A tag whose only article is a draft, and one without any.
      {"php", 20, {2, "PHP", "php"}, {}},
      {"spare", 20, {3, "Запасной", "spare"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " limit " + std::to_string(c.limit));
    auto found = articles_->GetNewestByTagURL(ctx, c.url, c.limit);
    ASSERT_TRUE(found) << found.error().Message();
    EXPECT_EQ(found->Tag, c.tag);
    EXPECT_EQ(IDs(found->Articles), c.articles);
  }
  auto four = articles_->GetByID(ctx, 4);
  auto go = articles_->GetNewestByTagURL(ctx, "go", 20);
  ASSERT_TRUE(four && go && !go->Articles.empty());
  EXPECT_EQ(go->Articles.front(), *four);

  auto missing = articles_->GetNewestByTagURL(ctx, "nosuch", 20);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), sql::ErrNoRows);
}

TEST_F(PublishedReadsTest, PublishedPagesAreTheArticlesThenTheUsedTags) {
  auto pages = articles_->GetPublishedPages(ctx);
  ASSERT_TRUE(pages) << pages.error().Message();
  using Kind = models::PublishedPage::PageKind;
  EXPECT_EQ(*pages, (std::vector<models::PublishedPage>{
                        {Kind::Article, "four", "2023-02-28 10:00:00"},
                        {Kind::Article, "two", "2022-01-09 08:00:00"},
                        {Kind::Article, "one", "2021-03-05 14:07:09"},
                        {Kind::Article, "five", "2020-01-01 00:00:00"},
                        // A tag's time is that of its newest published article, never the draft's.
                        {Kind::Tag, "go", "2023-02-28 10:00:00"},
                    }));
}

// Runs the work inline and counts how often it was asked to.
class CountingContext final : public context::Context {
 public:
  mutable int calls = 0;

 protected:
  void RunBlocking(void (*fn)(void*), void* arg) const override {
    ++calls;
    fn(arg);
  }
};

TEST_F(PublishedReadsTest, EachReadIsOneStatementRunInsideTheContext) {
  struct Case {
    const char* name;
    std::function<bool(const context::Context&)> call;
  };
  const Case cases[] = {
      {"GetNewest", [&](auto& c) { return articles_->GetNewest(c, 20).has_value(); }},
      {"GetNewestByTagURL", [&](auto& c) { return articles_->GetNewestByTagURL(c, "go", 20).has_value(); }},
      {"GetNewestByTagURL, no tag", [&](auto& c) { return !articles_->GetNewestByTagURL(c, "x", 20).has_value(); }},
      {"GetPublishedPages", [&](auto& c) { return articles_->GetPublishedPages(c).has_value(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingContext counting;
    const int64_t executed = Counter("Com_stmt_execute");
    EXPECT_TRUE(c.call(counting));
    EXPECT_EQ(Counter("Com_stmt_execute") - executed, 1);
    EXPECT_EQ(counting.calls, 1);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include "tests/internal/repositories/store_fixture.h"

namespace {

using LinkStoreTest = StoreTest;

testdb::Rows Pairs(std::initializer_list<std::pair<int, int>> pairs) {
  testdb::Rows rows;
  for (auto [a, t] : pairs) rows.push_back({std::to_string(a), std::to_string(t)});
  return rows;
}

constexpr std::string_view kLinks = "SELECT article_id, tag_id FROM article_tag ORDER BY article_id, tag_id";

TEST_F(LinkStoreTest, EmptyListsSendNothing) {
  Exec("INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1)");
  ASSERT_TRUE(db_->Ping(ctx));
  const int64_t prepared = Counter("Com_stmt_prepare");
  const int64_t executed = Counter("Com_stmt_execute");
  EXPECT_TRUE(links_->Add(ctx, 1, {}));
  EXPECT_TRUE(links_->Delete(ctx, 1, {}));
  EXPECT_EQ(Counter("Com_stmt_prepare"), prepared);
  EXPECT_EQ(Counter("Com_stmt_execute"), executed);
  EXPECT_EQ(Query(kLinks), Pairs({{1, 1}}));
}

TEST_F(LinkStoreTest, OneTagIsLinkedAndUnlinked) {
  const std::vector<int64_t> one = {4};
  ASSERT_TRUE(links_->Add(ctx, 2, one));
  EXPECT_EQ(Query(kLinks), Pairs({{2, 4}}));
  ASSERT_TRUE(links_->Delete(ctx, 2, one));
  EXPECT_EQ(Query(kLinks), Pairs({}));
}

TEST_F(LinkStoreTest, SeveralTagsChangeExactlyThoseRows) {
  Exec("INSERT INTO article_tag (article_id, tag_id) VALUES (8, 3), (8, 5)");
  const std::vector<int64_t> tags = {3, 5, 6};
  ASSERT_TRUE(links_->Add(ctx, 7, tags));
  EXPECT_EQ(Query(kLinks), Pairs({{7, 3}, {7, 5}, {7, 6}, {8, 3}, {8, 5}}));

  const std::vector<int64_t> drop = {3, 6, 9};
  ASSERT_TRUE(links_->Delete(ctx, 7, drop));
  EXPECT_EQ(Query(kLinks), Pairs({{7, 5}, {8, 3}, {8, 5}}));

  // Pairs that do not exist: nothing changes.
  ASSERT_TRUE(links_->Delete(ctx, 9, tags));
  EXPECT_EQ(Query(kLinks), Pairs({{7, 5}, {8, 3}, {8, 5}}));
}

TEST_F(LinkStoreTest, ATagNamedTwiceIsLinkedTwiceAndUnlinkedWhole) {
  const std::vector<int64_t> twice = {5, 5};
  ASSERT_TRUE(links_->Add(ctx, 7, twice));
  EXPECT_EQ(Query(kLinks), Pairs({{7, 5}, {7, 5}}));
  const std::vector<int64_t> once = {5};
  ASSERT_TRUE(links_->Delete(ctx, 7, once));
  EXPECT_EQ(Query(kLinks), Pairs({}));
}

TEST_F(LinkStoreTest, LinksToAMissingTagAreStoredButNeverListed) {
  Exec("INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES (1, 'a', '2021-01-01', 'A', 'x', 1);"
       "INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go')");
  const std::vector<int64_t> tags = {1, 42};
  ASSERT_TRUE(links_->Add(ctx, 1, tags));
  EXPECT_EQ(Query(kLinks), Pairs({{1, 1}, {1, 42}}));
  auto ofArticle = tags_->GetByArticleID(ctx, 1);
  ASSERT_TRUE(ofArticle) << ofArticle.error().Message();
  EXPECT_EQ(*ofArticle, (std::vector<models::Tag>{{1, "Go", "go"}}));
}

}  // namespace

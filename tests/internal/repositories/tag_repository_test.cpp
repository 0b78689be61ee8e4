#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/internal/repositories/store_fixture.h"

namespace {

using models::Tag;

// Articles 1 and 2 published, 3 not. Tag go is on both published ones, php
// only on the unpublished one, sql on one of each, rust on none.
constexpr std::string_view kSeed =
    "INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES"
    " (1, 'a1', '2021-01-01', 'A1', 'x', 1), (2, 'a2', '2022-01-01', 'A2', 'x', 1),"
    " (3, 'a3', '2023-01-01', 'A3', 'x', 0);"
    "INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go'), (2, 'php', 'PHP'), (3, 'sql', 'Базы данных'),"
    " (4, 'rust', 'Rust');"
    "INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1), (2, 1), (3, 2), (2, 3), (3, 3)";

const Tag kGo{1, "Go", "go"}, kPHP{2, "PHP", "php"}, kSQL{3, "Базы данных", "sql"}, kRust{4, "Rust", "rust"};

// Tag lists have no order of their own.
std::vector<Tag> Sorted(std::vector<Tag> tags) {
  std::sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.ID < b.ID; });
  return tags;
}

using TagStoreTest = StoreTest;

TEST_F(TagStoreTest, EmptyTablesGiveEmptyLists) {
  for (auto read : {&interfaces::ITagRepository::GetAll, &interfaces::ITagRepository::GetAllUsed}) {
    auto tags = (tags_.get()->*read)(ctx);
    ASSERT_TRUE(tags) << tags.error().Message();
    EXPECT_TRUE(tags->empty());
  }
  auto ofArticle = tags_->GetByArticleID(ctx, 1);
  ASSERT_TRUE(ofArticle) << ofArticle.error().Message();
  EXPECT_TRUE(ofArticle->empty());
  auto used = tags_->IsUsed(ctx, 1);
  ASSERT_TRUE(used) << used.error().Message();
  EXPECT_FALSE(*used);
}

TEST_F(TagStoreTest, ListsReadEveryColumnIntoItsField) {
  Exec(kSeed);
  auto all = tags_->GetAll(ctx);
  ASSERT_TRUE(all) << all.error().Message();
  EXPECT_EQ(Sorted(*all), (std::vector<Tag>{kGo, kPHP, kSQL, kRust}));

  struct Case {
    int64_t article;
    std::vector<Tag> want;
  };
  const Case cases[] = {{1, {kGo}}, {2, {kGo, kSQL}}, {3, {kPHP, kSQL}}, {4, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.article);
    auto tags = tags_->GetByArticleID(ctx, c.article);
    ASSERT_TRUE(tags) << tags.error().Message();
    EXPECT_EQ(Sorted(*tags), c.want);
  }
}

TEST_F(TagStoreTest, UsedTagsAreThoseOfPublishedArticlesEachOnce) {
  Exec(kSeed);
  auto used = tags_->GetAllUsed(ctx);
  ASSERT_TRUE(used) << used.error().Message();
  EXPECT_EQ(Sorted(*used), (std::vector<Tag>{kGo, kSQL}));

  // IsUsed counts links to any article, the unpublished one too.
  struct Case {
    int64_t id;
    bool want;
  };
  for (const Case& c : {Case{1, true}, Case{2, true}, Case{3, true}, Case{4, false}, Case{99, false}}) {
    SCOPED_TRACE(c.id);
    auto got = tags_->IsUsed(ctx, c.id);
    ASSERT_TRUE(got) << got.error().Message();
    EXPECT_EQ(*got, c.want);
  }
}

// One read for a whole list of articles: every article's tags, by name, each
// once even where a link row is doubled; links to tags that are gone and
// articles without links drop out.
TEST_F(TagStoreTest, TagsOfAllArticlesComeKeyedByArticleInNameOrder) {
  auto empty = tags_->GetAllByArticle(ctx);
  ASSERT_TRUE(empty) << empty.error().Message();
  EXPECT_TRUE(empty->empty());

  Exec(kSeed);
  Exec("INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES (4, 'a4', '2024-01-01', 'A4', 'x', 1);"
       "INSERT INTO article_tag (article_id, tag_id) VALUES (2, 3), (3, 4), (1, 99)");
  const int64_t executed = Counter("Com_stmt_execute");
  auto byArticle = tags_->GetAllByArticle(ctx);
  ASSERT_TRUE(byArticle) << byArticle.error().Message();
  EXPECT_EQ(Counter("Com_stmt_execute") - executed, 1);
  // "Базы данных" sorts after the Latin names.
  const std::map<int64_t, std::vector<Tag>> want{
      {1, {kGo}},
      {2, {kGo, kSQL}},
      {3, {kPHP, kRust, kSQL}},
  };
  EXPECT_EQ(*byArticle, want);
}

// The same read for the published articles alone: the unpublished article 3
// and its tags drop out.
TEST_F(TagStoreTest, TagsOfPublishedArticlesLeaveUnpublishedOnesOut) {
  Exec(kSeed);
  Exec("INSERT INTO article_tag (article_id, tag_id) VALUES (2, 3), (1, 99)");
  auto byArticle = tags_->GetAllByPublishedArticle(ctx);
  ASSERT_TRUE(byArticle) << byArticle.error().Message();
  const std::map<int64_t, std::vector<Tag>> want{{1, {kGo}}, {2, {kGo, kSQL}}};
  EXPECT_EQ(*byArticle, want);
}

TEST_F(TagStoreTest, SingleReadsFindTheTagOrGiveErrNoRows) {
  Exec(kSeed);
  auto byID = tags_->GetByID(ctx, 3);
  ASSERT_TRUE(byID) << byID.error().Message();
  EXPECT_EQ(*byID, kSQL);
  auto byURL = tags_->GetByURL(ctx, "php");
  ASSERT_TRUE(byURL) << byURL.error().Message();
  EXPECT_EQ(*byURL, kPHP);

  auto noID = tags_->GetByID(ctx, 99);
  ASSERT_FALSE(noID);
  EXPECT_TRUE(noID.error() == sql::ErrNoRows);
  auto noURL = tags_->GetByURL(ctx, "cobol");
  ASSERT_FALSE(noURL);
  EXPECT_TRUE(noURL.error() == sql::ErrNoRows);
}

TEST_F(TagStoreTest, AddIgnoresTheRecordsIdentifier) {
  ASSERT_TRUE(tags_->Add(ctx, Tag{7, "Алгоритмы", "algo"}));
  ASSERT_TRUE(tags_->Add(ctx, Tag{7, "Базы", "db"}));
  auto all = tags_->GetAll(ctx);
  ASSERT_TRUE(all) << all.error().Message();
  EXPECT_EQ(Sorted(*all), (std::vector<Tag>{{1, "Алгоритмы", "algo"}, {2, "Базы", "db"}}));
}

TEST_F(TagStoreTest, UpdateChangesThatTagOnly) {
  Exec(kSeed);
  ASSERT_TRUE(tags_->Update(ctx, Tag{2, "PHP 8", "php8"}));
  ASSERT_TRUE(tags_->Update(ctx, Tag{99, "Nothing", "nothing"}));
  auto all = tags_->GetAll(ctx);
  ASSERT_TRUE(all) << all.error().Message();
  EXPECT_EQ(Sorted(*all), (std::vector<Tag>{kGo, {2, "PHP 8", "php8"}, kSQL, kRust}));
}

TEST_F(TagStoreTest, DeletingAUsedTagLeavesItsLinksUnread) {
  Exec(kSeed);
  ASSERT_TRUE(tags_->Delete(ctx, 3));
  ASSERT_TRUE(tags_->Delete(ctx, 99));

  auto ofArticle = tags_->GetByArticleID(ctx, 2);
  ASSERT_TRUE(ofArticle) << ofArticle.error().Message();
  EXPECT_EQ(*ofArticle, std::vector<Tag>{kGo});
  auto used = tags_->GetAllUsed(ctx);
  ASSERT_TRUE(used) << used.error().Message();
  EXPECT_EQ(*used, std::vector<Tag>{kGo});
  auto all = tags_->GetAll(ctx);
  ASSERT_TRUE(all) << all.error().Message();
  EXPECT_EQ(Sorted(*all), (std::vector<Tag>{kGo, kPHP, kRust}));
  auto stillCounted = tags_->IsUsed(ctx, 3);
  ASSERT_TRUE(stillCounted) << stillCounted.error().Message();
  EXPECT_TRUE(*stillCounted);
  auto gone = tags_->GetByID(ctx, 3);
  EXPECT_TRUE(!gone && gone.error() == sql::ErrNoRows);
}

TEST_F(TagStoreTest, ANonNumericIdentifierFailsTheWholeList) {
  Exec(kSeed);
  Exec("ALTER TABLE tag MODIFY id VARCHAR(20) NOT NULL; INSERT INTO tag (id, url, tag) VALUES ('x5', 'bad', 'Bad')");
  auto all = tags_->GetAll(ctx);
  ASSERT_FALSE(all);
  EXPECT_NE(all.error().Message().find("converting \"x5\" to int64"), std::string::npos) << all.error().Message();
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/internal/repositories/store_fixture.h"
#include "tests/internal/repositories/article_seed.h"

namespace {

using models::Article;
using models::ArticlePreview;
using namespace articleseed;

ArticlePreview PreviewOf(const Article& a) { return {a.ID, a.URL, a.Title, a.PublishTime, a.PreviewText, a.Image}; }

using ArticleStoreTest = StoreTest;

TEST_F(ArticleStoreTest, EmptyTableGivesEmptyLists) {
  auto all = articles_->GetAll(ctx);
  ASSERT_TRUE(all) << all.error().Message();
  EXPECT_TRUE(all->empty());
  auto previews = articles_->GetAllPreview(ctx);
  ASSERT_TRUE(previews) << previews.error().Message();
  EXPECT_TRUE(previews->empty());
  auto byTag = articles_->GetPreviewByTagID(ctx, 1);
  ASSERT_TRUE(byTag) << byTag.error().Message();
  EXPECT_TRUE(byTag->empty());
}

TEST_F(ArticleStoreTest, ListsComeNewestFirstAndPreviewsOnlyPublished) {
  Exec(kSeed);
  auto all = articles_->GetAll(ctx);
  ASSERT_TRUE(all) << all.error().Message();
  EXPECT_EQ(*all, (std::vector<Article>{kDraft, kNew, kMid, kOld}));

  auto previews = articles_->GetAllPreview(ctx);
  ASSERT_TRUE(previews) << previews.error().Message();
  EXPECT_EQ(*previews, (std::vector<ArticlePreview>{PreviewOf(kNew), PreviewOf(kMid), PreviewOf(kOld)}));
}

// The texts the list pages count words in: of the asked articles, the
// published ones only; more ids than one statement takes are read in parts.
TEST_F(ArticleStoreTest, PublishedTextsAreThoseOfTheAskedPublishedArticlesOnly) {
  std::vector<int64_t> many;
  for (int64_t id = 1200; id >= 1; --id) many.push_back(id);
  struct Case {
    const char* name;
    std::vector<int64_t> ids;
    std::vector<models::ArticleText> want;
  };
  const std::vector<Case> cases = {
      {"none asked", {}, {}},
      {"a draft and one that is not there", {3, 99}, {}},
      {"all four and more", {4, 3, 2, 1, 99}, {{1, "<p>Текст</p>"}, {2, "body2"}, {4, "body4"}}},
      {"one", {2}, {{2, "body2"}}},
      {"more than one statement takes", many, {{1, "<p>Текст</p>"}, {2, "body2"}, {4, "body4"}}},
  };
  auto before = articles_->GetPublishedTexts(ctx, many);
  ASSERT_TRUE(before) << before.error().Message();
  EXPECT_TRUE(before->empty()) << "an empty table";
  Exec(kSeed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto texts = articles_->GetPublishedTexts(ctx, c.ids);
    ASSERT_TRUE(texts) << texts.error().Message();
    std::sort(texts->begin(), texts->end(), [](const auto& a, const auto& b) { return a.ID < b.ID; });
    EXPECT_EQ(*texts, c.want);
  }
}

TEST_F(ArticleStoreTest, SingleReadsFindPublishedAndUnpublishedOrGiveErrNoRows) {
  Exec(kSeed);
  for (const Article& want : {kOld, kNew, kDraft, kMid}) {
    SCOPED_TRACE(want.URL);
    auto byURL = articles_->GetByURL(ctx, want.URL);
    ASSERT_TRUE(byURL) << byURL.error().Message();
    EXPECT_EQ(*byURL, want);
    auto byID = articles_->GetByID(ctx, want.ID);
    ASSERT_TRUE(byID) << byID.error().Message();
    EXPECT_EQ(*byID, want);
  }
  auto noURL = articles_->GetByURL(ctx, "missing");
  ASSERT_FALSE(noURL);
  EXPECT_TRUE(noURL.error() == sql::ErrNoRows);
  auto noID = articles_->GetByID(ctx, 99);
  ASSERT_FALSE(noID);
  EXPECT_TRUE(noID.error() == sql::ErrNoRows);
}

TEST_F(ArticleStoreTest, PreviewsOfATagArePublishedNewestFirstOncePerLink) {
  Exec(kSeed);
  Exec("INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go'), (2, 'php', 'PHP');"
       "INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1), (2, 1), (3, 1), (4, 2), (4, 2)");
  auto go = articles_->GetPreviewByTagID(ctx, 1);
  ASSERT_TRUE(go) << go.error().Message();
  EXPECT_EQ(*go, (std::vector<ArticlePreview>{PreviewOf(kNew), PreviewOf(kOld)}));
  auto php = articles_->GetPreviewByTagID(ctx, 2);
  ASSERT_TRUE(php) << php.error().Message();
  EXPECT_EQ(*php, (std::vector<ArticlePreview>{PreviewOf(kMid), PreviewOf(kMid)}));
  auto none = articles_->GetPreviewByTagID(ctx, 3);
  ASSERT_TRUE(none) << none.error().Message();
  EXPECT_TRUE(none->empty());
}

TEST_F(ArticleStoreTest, AnIsActiveOtherThanZeroOrOneFailsWholeReadsAndIsSkippedByPreviews) {
  Exec(kSeed);
  Exec("INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES (5, 'odd', '2022-01-01', 't', 'x', 2);"
       "INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go');"
       "INSERT INTO article_tag (article_id, tag_id) VALUES (5, 1), (1, 1)");
  const std::string want = "sql: Scan error on column index 9, name \"is_active\": couldn't convert \"2\" into type bool";
  auto all = articles_->GetAll(ctx);
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().Message(), want);
  auto byURL = articles_->GetByURL(ctx, "odd");
  ASSERT_FALSE(byURL);
  EXPECT_EQ(byURL.error().Message(), want);
  auto byID = articles_->GetByID(ctx, 5);
  ASSERT_FALSE(byID);
  EXPECT_EQ(byID.error().Message(), want);

  auto previews = articles_->GetAllPreview(ctx);
  ASSERT_TRUE(previews) << previews.error().Message();
  EXPECT_EQ(*previews, (std::vector<ArticlePreview>{PreviewOf(kNew), PreviewOf(kMid), PreviewOf(kOld)}));
  auto byTag = articles_->GetPreviewByTagID(ctx, 1);
  ASSERT_TRUE(byTag) << byTag.error().Message();
  EXPECT_EQ(*byTag, std::vector<ArticlePreview>{PreviewOf(kOld)});
}

TEST_F(ArticleStoreTest, ANullTitleFailsEveryReadThatMeetsIt) {
  Exec(kSeed);
  Exec("ALTER TABLE article MODIFY title VARCHAR(255) NULL;"
       "INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES (5, 'untitled', '2022-01-01', NULL, 'x', 1);"
       "INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go');"
       "INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1), (5, 1)");
  const std::string notNull = "converting NULL to string is unsupported";
  auto all = articles_->GetAll(ctx);
  ASSERT_FALSE(all);
  EXPECT_NE(all.error().Message().find(notNull), std::string::npos) << all.error().Message();
  auto previews = articles_->GetAllPreview(ctx);
  ASSERT_FALSE(previews);
  EXPECT_NE(previews.error().Message().find(notNull), std::string::npos) << previews.error().Message();
  auto byTag = articles_->GetPreviewByTagID(ctx, 1);
  ASSERT_FALSE(byTag);
  auto byID = articles_->GetByID(ctx, 5);
  ASSERT_FALSE(byID);
  EXPECT_NE(byID.error().Message().find("name \"title\""), std::string::npos) << byID.error().Message();
  // The rows before and after it still read one by one.
  auto old = articles_->GetByURL(ctx, "old");
  ASSERT_TRUE(old) << old.error().Message();
  EXPECT_EQ(*old, kOld);
}

TEST_F(ArticleStoreTest, AddStoresTheRecordAndReturnsTheNewIdentifier) {
  Exec(kSeed);
  Article a{999, "fresh", "Новая статья", "2021-03-07", "<p>Тело</p>", kNull, true, kNull, kNull, kNull};
  auto id = articles_->Add(ctx, a);
  ASSERT_TRUE(id) << id.error().Message();
  EXPECT_EQ(*id, 5);

  EXPECT_EQ(Query("SELECT publish_time, image IS NULL, preview_text IS NULL, meta_keywords IS NULL,"
                  " meta_desc IS NULL, is_active FROM article WHERE id = 5"),
            (testdb::Rows{{"2021-03-07 00:00:00", "1", "1", "1", "1", "1"}}));
  a.ID = 5;
  a.PublishTime = "2021-03-07 00:00:00";
  auto back = articles_->GetByID(ctx, 5);
  ASSERT_TRUE(back) << back.error().Message();
  EXPECT_EQ(*back, a);

  Article b{0, "second", "Вторая", "2022-02-02 10:11:12", "", Some(""), false, Some("/img/b.svg"), Some("k"), Some("")};
  auto second = articles_->Add(ctx, b);
  ASSERT_TRUE(second) << second.error().Message();
  EXPECT_EQ(*second, 6);
  b.ID = 6;
  auto backB = articles_->GetByURL(ctx, "second");
  ASSERT_TRUE(backB) << backB.error().Message();
  EXPECT_EQ(*backB, b);
}

TEST_F(ArticleStoreTest, AddAndUpdatePassTheDatabaseRefusalOfABadTime) {
  Article a{0, "bad", "t", "не дата", "x", kNull, true, kNull, kNull, kNull};
  auto id = articles_->Add(ctx, a);
  ASSERT_FALSE(id);
  EXPECT_TRUE(id.error().Message().starts_with("Error 1292: ")) << id.error().Message();
  Exec(kSeed);
  Article old = kOld;
  old.PublishTime = "завтра";
  auto updated = articles_->Update(ctx, old);
  ASSERT_FALSE(updated);
  EXPECT_TRUE(updated.error().Message().starts_with("Error 1292: ")) << updated.error().Message();
}

TEST_F(ArticleStoreTest, UpdateRewritesEveryFieldOfThatArticleOnly) {
  Exec(kSeed);
  Article changed{1, "renamed", "Переименована", "2019-09-09", "<p>Новое</p>", kNull, false, Some(""), kNull,
                  Some("описание")};
  ASSERT_TRUE(articles_->Update(ctx, changed));
  changed.PublishTime = "2019-09-09 00:00:00";
  auto back = articles_->GetByID(ctx, 1);
  ASSERT_TRUE(back) << back.error().Message();
  EXPECT_EQ(*back, changed);
  EXPECT_EQ(Query("SELECT preview_text IS NULL, meta_keywords IS NULL, image FROM article WHERE id = 1"),
            (testdb::Rows{{"1", "1", ""}}));

  auto all = articles_->GetAll(ctx);
  ASSERT_TRUE(all) << all.error().Message();
  EXPECT_EQ(*all, (std::vector<Article>{kDraft, kNew, kMid, changed}));

  Article ghost = kOld;
  ghost.ID = 77;
  EXPECT_TRUE(articles_->Update(ctx, ghost));
  auto after = articles_->GetAll(ctx);
  ASSERT_TRUE(after) << after.error().Message();
  EXPECT_EQ(*after, *all);
}

TEST_F(ArticleStoreTest, AMegabyteOfTextRoundTrips) {
  std::string body;
  for (int i = 0; body.size() < (1 << 20); ++i) body += "<p>Абзац " + std::to_string(i) + ": код `x := 1` 😀</p>\n";
  Article a{0, "long", "Длинная", "2021-01-01 12:00:00", body, Some("превью"), true, kNull, kNull, kNull};
  auto id = articles_->Add(ctx, a);
  ASSERT_TRUE(id) << id.error().Message();
  a.ID = *id;
  auto back = articles_->GetByURL(ctx, "long");
  ASSERT_TRUE(back) << back.error().Message();
  EXPECT_EQ(back->Text.size(), body.size());
  EXPECT_TRUE(*back == a);
  auto all = articles_->GetAll(ctx);
  ASSERT_TRUE(all) << all.error().Message();
  ASSERT_EQ(all->size(), 1u);
  EXPECT_TRUE(all->front() == a);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/internal/repositories/store_fixture.h"

namespace {

using DemoContentTest = StoreTest;

// The demo content of scripts/run reads through the stores: every article
// parses, published ones and their tags show, pictures exist.
TEST_F(DemoContentTest, ReadsThroughTheStores) {
  std::ifstream in(std::string(BLOG_SOURCE_DIR) + "/sql/demo.sql");
  ASSERT_TRUE(in) << "cannot read sql/demo.sql";
  std::ostringstream demo;
  demo << in.rdbuf();
  Exec(demo.str());

  auto all = articles_->GetAll(ctx);
  ASSERT_TRUE(all) << all.error().Message();
  const auto published = std::count_if(all->begin(), all->end(), [](const auto& a) { return a.IsActive; });
  EXPECT_GE(all->size(), 8u);
  EXPECT_EQ(published + 1, static_cast<long>(all->size())) << "one article stays unpublished";
  EXPECT_TRUE(std::any_of(all->begin(), all->end(),
                          [](const auto& a) { return !a.PublishTime.ends_with(" 00:00:00"); }))
      << "one article has a time of day";
  for (const auto& a : *all) {
    SCOPED_TRACE(a.URL);
    EXPECT_TRUE(a.PreviewText.Valid && !a.PreviewText.String.empty());
    EXPECT_NE(a.Text.find("<pre><code"), std::string::npos);
    ASSERT_TRUE(a.Image.Valid);
    EXPECT_TRUE(a.Image.String.starts_with("/img/articles/"));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(BLOG_SOURCE_DIR) + "/web" + a.Image.String));
  }

  auto previews = articles_->GetAllPreview(ctx);
  ASSERT_TRUE(previews) << previews.error().Message();
  EXPECT_EQ(static_cast<long>(previews->size()), published);

  auto tags = tags_->GetAll(ctx);
  ASSERT_TRUE(tags) << tags.error().Message();
  EXPECT_EQ(tags->size(), 6u);
  auto used = tags_->GetAllUsed(ctx);
  ASSERT_TRUE(used) << used.error().Message();
  EXPECT_LT(used->size(), tags->size()) << "some tags are used only by the unpublished article";
  for (const auto& t : *tags) {
    SCOPED_TRACE(t.URL);
    auto isUsed = tags_->IsUsed(ctx, t.ID);
    ASSERT_TRUE(isUsed) << isUsed.error().Message();
    EXPECT_TRUE(*isUsed);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include "tests/internal/repositories/article_seed.h"
#include "tests/internal/repositories/store_fixture.h"
#include "tests/support/db/server.h"

// The stores across a restart of the database server, which no other test
// may use meanwhile.
namespace {

using namespace articleseed;
using ArticleStoreTest = StoreTest;

TEST_F(ArticleStoreTest, ARestartOfTheDatabaseCostsNoCall) {
  Exec(kSeed);
  ASSERT_TRUE(articles_->GetAllPreview(ctx));
  auto restarted = testdb::RestartServer();
  ASSERT_TRUE(restarted) << restarted.error().Message();
  auto previews = articles_->GetAllPreview(ctx);
  ASSERT_TRUE(previews) << previews.error().Message();
  EXPECT_EQ(previews->size(), 3u);
  auto byURL = articles_->GetByURL(ctx, "new");
  ASSERT_TRUE(byURL) << byURL.error().Message();
  EXPECT_EQ(*byURL, kNew);
}

}  // namespace

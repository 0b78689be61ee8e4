// The search page beside the other pages, over real HTTP from a blog in
// this process: a search, the one that waits for the index to be built
// included, takes none of the requests' blocking threads, and result pages
// live apart from the page cache, so that a flood of distinct queries
// leaves ordinary pages in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "lib/encoding/base64.h"
#include "tests/internal/services/handler/in_process_blog.h"
#include "tests/support/net/http_client.h"

namespace {

namespace fs = std::filesystem;
using handler_test::InProcessBlog;

constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'channels', '2021-03-05 14:30:00', 'Каналы в Go', NULL, '<p>Горутины пишут в каналы.</p>', NULL, NULL, NULL, 1),
 (2, 'explain', '2022-01-10 10:00:00', 'EXPLAIN в MySQL', NULL, '<p>Планы запросов и индексы.</p>', NULL, NULL, NULL, 1);
INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go');
INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1);
)sql";

class SearchThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("TEST_REPO_ROOT");
    ASSERT_NE(root, nullptr) << "TEST_REPO_ROOT is unset: run the suite through scripts/test";
    previous_ = fs::current_path();
    fs::current_path(fs::path(root) / "cmd" / "app");  // where the templates resolve
    auto database = testdb::Database::Create();
    ASSERT_TRUE(database) << database.error().Message();
    database_ = std::move(*database);
    ASSERT_TRUE(database_->Exec(kSeed));
  }
  void TearDown() override {
    blog_.reset();
    fs::current_path(previous_);
  }

  void Start(std::size_t cache_bytes = cache::kDefaultMaxBytes) {
    auto blog = InProcessBlog::Start(*database_, interfaces::SystemTime, cache_bytes, true);
    ASSERT_TRUE(blog) << blog.error().Message();
    blog_ = std::move(*blog);
  }

  // The page's body and how many times its request handed work to the
  // blocking threads.
  std::pair<std::string, uint64_t> Get(const std::string& path) {
    const uint64_t before = blog_->GetServer().BlockingHandOvers();
    testnet::Response page = testnet::Request(blog_->Port(), "GET", path, {}, "");
    EXPECT_EQ(page.status, 200) << path;
    return {page.body, blog_->GetServer().BlockingHandOvers() - before};
  }

  std::unique_ptr<testdb::Database> database_;
  std::unique_ptr<InProcessBlog> blog_;
  fs::path previous_;
};

TEST_F(SearchThreadsTest, ASearchTakesNoBlockingThread) {
  Start();
  struct Case {
    const char* name;
    std::string path;
    const char* shows;
  };
  const Case cases[] = {
      {"the first search, which builds the index", "/search?q=%D0%B3%D0%BE%D1%80%D1%83%D1%82%D0%B8%D0%BD%D1%8B",
       "/article/channels"},
      {"a search of the built index", "/search?q=EXPLAIN", "/article/explain"},
      {"the same search, a kept page", "/search?q=EXPLAIN", "/article/explain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [body, hand_overs] = Get(c.path);
    EXPECT_NE(body.find(c.shows), std::string::npos);
    EXPECT_EQ(hand_overs, 0u);
  }
  // After a change the next search waits for a new index, still holding no
  // blocking thread, and finds what the change stored.
  const std::string auth = "Authorization: Basic " + encoding::Base64Encode(std::string(InProcessBlog::kAdminUser) +
                                                                            ":" + InProcessBlog::kAdminPassword);
  testnet::Response saved =
      testnet::Request(blog_->Port(), "POST", "/admin/article/edit/2",
                       {auth, "Content-Type: application/x-www-form-urlencoded"},
                       "title=EXPLAIN+ANALYZE&url=explain&image=%2Fi.png&text=%3Cp%3E%D0%BA%D0%B2%D0%B0%D1%80%D0%BA%3C%2Fp%3E"
                       "&publish_time=2022-01-10&is_active=on");
  ASSERT_EQ(saved.status, 302) << saved.body.substr(0, 300);
  auto [body, hand_overs] = Get("/search?q=ANALYZE");
  EXPECT_NE(body.find("/article/explain"), std::string::npos);
  EXPECT_EQ(hand_overs, 0u);
  // A page the cache lacks is still built on a blocking thread.
  EXPECT_EQ(Get("/tag/go").second, 1u);
}

TEST_F(SearchThreadsTest, DistinctQueriesLeaveOrdinaryPagesCached) {
  // A page cache that a few dozen result pages would overflow.
  Start(std::size_t{96} << 10);
  ASSERT_EQ(Get("/tag/go").second, 1u);
  ASSERT_EQ(Get("/tag/go").second, 0u);
  for (int i = 0; i < 300; ++i) {
    auto [body, hand_overs] = Get("/search?q=go+" + std::to_string(i));
    ASSERT_EQ(hand_overs, 0u) << i;
  }
  EXPECT_EQ(Get("/tag/go").second, 0u);
  EXPECT_EQ(Get("/article/channels").second, 1u);
  EXPECT_EQ(Get("/article/channels").second, 0u);
}

}  // namespace

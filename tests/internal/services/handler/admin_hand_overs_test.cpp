// Every request of the administration area, a save with all its statements
// included, costs its I/O thread one hand-over to the blocking threads, as
// a public page built from the database does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/encoding/base64.h"
#include "tests/internal/services/handler/in_process_blog.h"
#include "tests/support/net/http_client.h"

namespace {

namespace fs = std::filesystem;
using handler_test::InProcessBlog;

constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'first', '2021-03-05 14:30:00', 'Первая', NULL, '<p>один</p>', NULL, NULL, NULL, 1);
INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go'), (2, 'php', 'PHP'), (3, 'db', 'Базы');
INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1), (1, 2);
)sql";

TEST(AdminHandOvers, EveryRequestOfTheAdministrationIsOneHandOver) {
  const char* root = std::getenv("TEST_REPO_ROOT");
  ASSERT_NE(root, nullptr) << "TEST_REPO_ROOT is unset: run the suite through scripts/test";
  const fs::path previous = fs::current_path();
  fs::current_path(fs::path(root) / "cmd" / "app");  // where the templates resolve
  auto database = testdb::Database::Create();
  ASSERT_TRUE(database) << database.error().Message();
  ASSERT_TRUE((*database)->Exec(kSeed));
  auto blog = InProcessBlog::Start(**database, interfaces::SystemTime, cache::kDefaultMaxBytes, true);
  ASSERT_TRUE(blog) << blog.error().Message();

  const std::string auth = "Authorization: Basic " + encoding::Base64Encode(std::string(InProcessBlog::kAdminUser) +
                                                                            ":" + InProcessBlog::kAdminPassword);
  const std::string form = "Content-Type: application/x-www-form-urlencoded";
  const std::string article = "title=T&url=first&image=%2Fi.png&text=x&publish_time=2021-03-05&is_active=on";
  struct Case {
    const char* name;
    const char* method;
    std::string path;
    std::string body;
    int status;
  };
  const std::vector<Case> cases = {
      {"article list", "GET", "/admin", "", 200},
      {"edit form", "GET", "/admin/article/edit/1", "", 200},
      {"article edit saved", "POST", "/admin/article/edit/1", article + "&tag=2&tag=3", 302},
      {"article edit rejected", "POST", "/admin/article/edit/1", "title=&url=first", 200},
      {"new article saved", "POST", "/admin/article/add", "title=N&url=new&image=%2Fi.png&text=x&publish_time=2024-01-01&tag=1",
       302},
      {"new article, taken address", "POST", "/admin/article/add", article, 200},
      {"new tag saved", "POST", "/admin/tag/add", "tag=Rust&url=rust", 302},
      {"tag edit saved", "POST", "/admin/tag/edit/1", "tag=Golang&url=go", 302},
      {"tag deleted", "POST", "/admin/tag/delete/3", "", 302},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = (*blog)->GetServer().BlockingHandOvers();
    std::vector<std::string> headers = {auth};
    if (!c.body.empty()) headers.push_back(form);
    testnet::Response answer = testnet::Request((*blog)->Port(), c.method, c.path, headers, c.body);
    EXPECT_EQ(answer.status, c.status) << answer.body.substr(0, 300);
    EXPECT_EQ((*blog)->GetServer().BlockingHandOvers() - before, 1u);
  }
  blog->reset();
  fs::current_path(previous);
}

}  // namespace

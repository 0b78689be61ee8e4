// The search over the change log (sql/triggers/search_change.sql) against the demo
// content and 300 more articles: after each kind of change the next search
// shows it, and reads only what the change touched, never every article
// again (neither as a statement nor as rows the database reads).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/admin_blog.h"

namespace {

using apptest::FormEscape;

std::string RepoFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(testnet::RequireEnv("TEST_REPO_ROOT")) / path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The article addresses a result page links to, in order.
std::vector<std::string> ResultLinks(const std::string& body) {
  std::vector<std::string> links;
  const std::string item = "class=\"search-result\"";
  for (std::size_t at = body.find(item); at != std::string::npos; at = body.find(item, at + 1)) {
    const std::size_t href = body.find("href=\"/article/", at);
    if (href == std::string::npos) break;
    const std::size_t start = href + 6;
    links.push_back(body.substr(start, body.find('"', start) - start));
  }
  return links;
}

bool ReadsEveryArticle(const std::string& statement) {
  return statement.find("FROM article a") != std::string::npos && statement.find("search_change") == std::string::npos;
}

class SearchChangeLogTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    apptest::AdminBlogTest::SetUp();
    ASSERT_TRUE(database_->Exec(apptest::DemoContent()).has_value());
    ASSERT_TRUE(database_->Exec("INSERT INTO article (url, publish_time, title, text, is_active) "
                                "SELECT CONCAT('filler-', seq), '2019-01-01', CONCAT('Заполнитель ', seq), "
                                "'<p>Текст заполнителя.</p>', 1 FROM seq_1_to_300")
                    .has_value());
    ASSERT_TRUE(database_->Exec(RepoFile("sql/triggers/search_change.sql")).has_value());
    StartApp();
  }

  // Rows the database read in table scans while `work` ran, beyond what
  // reading the counter costs.
  template <class F>
  int64_t RowsScanned(F&& work) {
    // The server's own count, of every connection: the test runs alone on
    // the server (see its CMakeLists.txt).
    auto counter = [&]() -> int64_t {
      auto rows = database_->Query("SHOW GLOBAL STATUS LIKE 'Handler_read_rnd_next'");
      EXPECT_TRUE(rows && rows->size() == 1 && (*rows)[0].size() == 2);
      if (!rows || rows->size() != 1 || (*rows)[0].size() != 2) return 0;
      return std::stoll((*rows)[0][1].value_or("0"));
    };
    const int64_t idle_start = counter();
    const int64_t idle = counter() - idle_start;
    const int64_t start = counter();
    work();
    return counter() - start - idle;
  }

  std::vector<std::string> Found(const std::string& query) {
    testnet::Response page = Page("/search?q=" + FormEscape(query));
    EXPECT_EQ(page.status, 200) << query << "\n" << (Mail() ? Mail()->bytes : std::string("no report"));
    return ResultLinks(page.body);
  }
};

TEST_F(SearchChangeLogTest, EachChangeIsSeenByTheNextSearchFromWhatItTouched) {
  // The first search reads every article, once.
  std::vector<std::string> statements;
  statements = StatementsDuring([&] { EXPECT_EQ(Found("горутинами").front(), "/article/go-concurrency"); });
  EXPECT_EQ(std::ranges::count_if(statements, ReadsEveryArticle), 1) << testing::PrintToString(statements);

  struct Step {
    const char* name;
    std::function<void()> change;
    std::string query;
    std::vector<std::string> found;  // all, in order
  };
  const std::string algorithms = Scalar("SELECT id FROM tag WHERE url = 'algorithms'");
  const std::vector<Step> steps = {
      {"an article edited",
       [&] {
         ASSERT_EQ(AdminPost("/admin/article/edit/5", {{"title", "Барсучьи тайм-ауты в Go"}, {"url", "go-context"},
                                                       {"image", "/img/x.png"}, {"text", "<p>Отмена и сроки.</p>"},
                                                       {"is_active", "on"}, {"publish_time", "2023-09-05"}})
                       .status,
                   302);
       },
       "барсучьих", {"/article/go-context"}},
      {"an article unpublished",
       [&] {
         ASSERT_EQ(AdminPost("/admin/article/edit/1", {{"title", "Горутины"}, {"url", "go-concurrency"},
                                                       {"image", "/img/x.png"}, {"text", "<p>Горутинами.</p>"},
                                                       {"publish_time", "2024-05-20"}})
                       .status,
                   302);
       },
       "горутинами", {}},
      {"a tag renamed",
       [&] {
         ASSERT_EQ(AdminPost("/admin/tag/edit/" + algorithms, {{"tag", "Выхухоли"}, {"url", "algorithms"}}).status,
                   302);
       },
       "выхухоли", {"/article/hash-tables", "/article/binary-search"}},  // the shorter tag list first
      {"the tag deleted",
       [&] { ASSERT_EQ(AdminPost("/admin/tag/delete/" + algorithms, {}).status, 302); }, "выхухоли", {}},
      {"an article added",
       [&] {
         ASSERT_EQ(AdminPost("/admin/article/add", {{"title", "Квазары"}, {"url", "quasars"}, {"image", "/img/x.png"},
                                                    {"text", "<p>Квазары светят.</p>"}, {"is_active", "on"},
                                                    {"publish_time", "2024-06-01"}})
                       .status,
                   302);
       },
       "квазары", {"/article/quasars"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    int64_t scanned = 0;
    statements = StatementsDuring([&] {
      scanned = RowsScanned([&] { EXPECT_EQ(Found(step.query), step.found); });
    });
    EXPECT_EQ(std::ranges::count_if(statements, ReadsEveryArticle), 0) << testing::PrintToString(statements);
    EXPECT_LE(statements.size(), 2u) << testing::PrintToString(statements);
    EXPECT_LT(scanned, 100);  // of 308 articles
  }
  // Articles no change touched are found as before.
  EXPECT_EQ(Found("EXPLAIN").front(), "/article/mysql-explain");
  // A change that touches no article costs the next search one look at the log.
  ASSERT_EQ(AdminPost("/admin/tag/add", {{"tag", "Паттерны"}, {"url", "patterns"}}).status, 302);
  EXPECT_EQ(PublicStatements("/search?q=" + FormEscape("индексы")), 1);
}

}  // namespace

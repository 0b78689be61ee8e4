// Articles written in Markdown and articles scheduled for a moment, with the
// additive tables that keep them, and without.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "lib/markdown/markdown.h"
#include "tests/app/admin_blog.h"

namespace {

using apptest::FormFields;
using apptest::Has;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'first', '2021-03-05 14:30:00', 'Первая', NULL, '<p>один</p>', NULL, NULL, NULL, 1);
INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go');
)sql";

constexpr std::string_view kMarkdownSource =
    "## Семафор\n\nКанал как *семафор*:\n\n```go\nsem <- struct{}{}\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n";

std::string RepoFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(testnet::RequireEnv("TEST_REPO_ROOT")) / path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

FormFields Article(const std::string& url, const std::string& text) {
  return {{"title", "Новая"}, {"url", url},          {"image", "/img/x.png"},       {"text", text},
          {"is_active", "on"}, {"tag", "1"}, {"publish_time", "2024-05-06"}};
}

class ArticleStudioTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    apptest::AdminBlogTest::SetUp();
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
  }
  void WithTables() {
    ASSERT_TRUE(database_->Exec(RepoFile("sql/article_source.sql")).has_value());
    ASSERT_TRUE(database_->Exec(RepoFile("sql/article_schedule.sql")).has_value());
  }
};

TEST_F(ArticleStudioTest, AnArticleWrittenInMarkdownIsStoredAsHtmlBesideItsSource) {
  WithTables();
  StartApp();
  FormFields fields = Article("in-markdown", std::string(kMarkdownSource));
  fields.emplace_back("format", "markdown");
  ASSERT_EQ(AdminPost("/admin/article/add", fields).status, 302);
  const std::string id = Scalar("SELECT id FROM article WHERE url = 'in-markdown'");
  EXPECT_EQ(Scalar("SELECT text FROM article WHERE id = " + id), markdown::ToHtml(kMarkdownSource));
  EXPECT_EQ(Scalar("SELECT CONCAT(format, '|', source) FROM article_source WHERE article_id = " + id),
            "markdown|" + std::string(kMarkdownSource));

  // Readers get the HTML, with the Go block highlighted.
  testnet::Response page = Page("/article/in-markdown");
  ASSERT_EQ(page.status, 200);
  EXPECT_TRUE(Has(page, "<h2>Семафор</h2>"));
  EXPECT_TRUE(Has(page, "<td>1</td>"));
  EXPECT_TRUE(Has(page, "data-lang=\"Go\""));

  // Editing it again opens its source; saving it as HTML forgets the source.
  testnet::Response edit = AdminGet("/admin/article/edit/" + id);
  EXPECT_TRUE(Has(edit, "## Семафор")) << "the edit form shows the Markdown source";
  ASSERT_EQ(AdminPost("/admin/article/edit/" + id, Article("in-markdown", "<p>теперь HTML</p>")).status, 302);
  EXPECT_EQ(Scalar("SELECT text FROM article WHERE id = " + id), "<p>теперь HTML</p>");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM article_source WHERE article_id = " + id), "0");
}

// Without the additive tables the blog writes HTML only, publishes at once,
// and runs no statement on them.
TEST_F(ArticleStudioTest, WithoutItsTablesTheFormIsHtmlOnlyAndNothingFails) {
  StartApp();
  testnet::Response form = AdminGet("/admin/article/add");
  ASSERT_EQ(form.status, 200);
  EXPECT_FALSE(Has(form, "name=\"format\""));
  EXPECT_FALSE(Has(form, "name=\"publish_mode\""));
  FormFields fields = Article("plain", "## не заголовок");
  fields.insert(fields.end(), {{"format", "markdown"}, {"publish_mode", "schedule"}, {"publish_clock", "09:00"}});
  std::vector<std::string> statements;
  testnet::Response saved;
  statements = StatementsDuring([&] { saved = AdminPost("/admin/article/add", fields); });
  ASSERT_EQ(saved.status, 302);
  EXPECT_EQ(Scalar("SELECT CONCAT(text, '|', is_active) FROM article WHERE url = 'plain'"), "## не заголовок|1");
  for (const std::string& s : statements) {
    EXPECT_EQ(s.find("article_source"), std::string::npos) << s;
    EXPECT_EQ(s.find("article_schedule"), std::string::npos) << s;
  }
  EXPECT_EQ(app_->Stderr(), "");
}

// A scheduled article is stored unpublished with its moment, listed as
// scheduled, and published by the blog when the moment comes.
TEST_F(ArticleStudioTest, AScheduledArticleIsPublishedAtItsMomentAndNotBefore) {
  WithTables();
  StartApp();
  FormFields fields = Article("later", "<p>потом</p>");
  fields.insert(fields.end(), {{"publish_mode", "schedule"}, {"publish_clock", "09:00"}});
  fields.emplace_back("publish_time", "2031-03-01");
  ASSERT_EQ(AdminPost("/admin/article/add", fields).status, 302);
  const std::string id = Scalar("SELECT id FROM article WHERE url = 'later'");
  EXPECT_EQ(Scalar("SELECT CONCAT(is_active, '|', publish_time) FROM article WHERE id = " + id),
            "0|2031-03-01 09:00:00");
  EXPECT_EQ(Scalar("SELECT publish_at FROM article_schedule WHERE article_id = " + id), "2031-03-01 09:00:00");
  EXPECT_EQ(Page("/article/later").status, 404);

  // A bad time is refused with its message, nothing stored.
  FormFields bad = Article("bad-time", "<p>x</p>");
  bad.insert(bad.end(), {{"publish_mode", "schedule"}, {"publish_clock", "25:00"}});
  testnet::Response refused = AdminPost("/admin/article/add", bad);
  EXPECT_EQ(refused.status, 200);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM article WHERE url = 'bad-time'"), "0");

  // Two seconds ahead, by the database's clock.
  ASSERT_TRUE(database_->Exec("UPDATE article_schedule SET publish_at = NOW() + INTERVAL 2 SECOND "
                              "WHERE article_id = " + id)
                  .has_value());
  const std::string moment = Scalar("SELECT publish_at FROM article_schedule WHERE article_id = " + id);
  while (Scalar("SELECT NOW() < '" + moment + "'") == "1") {
    EXPECT_FALSE(Has(Page("/"), "/article/later")) << "published before its moment";
    std::this_thread::sleep_for(milliseconds(100));
  }
  const auto due = Clock::now();
  while (!Has(Page("/"), "/article/later") && Clock::now() - due < milliseconds(3000)) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  const auto late = std::chrono::duration_cast<milliseconds>(Clock::now() - due);
  EXPECT_LE(late, milliseconds(1000)) << "on the main page " << late.count() << " ms after its moment";
  EXPECT_EQ(Scalar("SELECT is_active FROM article WHERE id = " + id), "1");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM article_schedule"), "0");
}

// What fell due while the blog was down is published at start-up; with two
// processes on the database it is published once.
TEST_F(ArticleStudioTest, OverdueArticlesArePublishedOnceAtStartUp) {
  WithTables();
  ASSERT_TRUE(database_->Exec("INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES "
                              "(7, 'overdue', '2024-01-01 09:00:00', 'Просрочена', '<p>x</p>', 0);"
                              "INSERT INTO article_schedule (article_id, publish_at) VALUES (7, '2024-01-01 09:00:00')")
                  .has_value());
  std::unique_ptr<testnet::AppProcess> second;
  std::vector<std::string> statements = StatementsDuring([&] {
    StartApp();
    const uint16_t second_port = testnet::FreePort();
    auto lines = Config(servers.plainPort);
    lines.push_back("APP_PORT=" + std::to_string(second_port));
    second = std::make_unique<testnet::AppProcess>(testnet::AppOptions::WithConfig(lines));
    ASSERT_TRUE(second->WaitListening(second_port));
    std::this_thread::sleep_for(milliseconds(1500));
  });
  EXPECT_TRUE(Has(Page("/"), "/article/overdue"));
  EXPECT_EQ(std::count(statements.begin(), statements.end(), "UPDATE article SET is_active = 1 WHERE id = 7"), 1);
}

}  // namespace

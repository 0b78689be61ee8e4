// Articles written in Markdown and articles scheduled for a moment, with the
// additive tables that keep them, and without.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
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
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
  }
  void WithTables() {
    ASSERT_TRUE(database_->Exec(RepoFile("sql/article_source.sql")).has_value());
    ASSERT_TRUE(database_->Exec(RepoFile("sql/article_schedule.sql")).has_value());
  }
  // The rows of every table an article save writes.
  std::string RowCounts() {
    return Scalar("SELECT CONCAT((SELECT COUNT(*) FROM article), '|', (SELECT COUNT(*) FROM article_tag), '|', "
                  "(SELECT COUNT(*) FROM article_source), '|', (SELECT COUNT(*) FROM article_schedule), '|', "
                  "(SELECT COUNT(*) FROM tag))");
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
  EXPECT_TRUE(Has(page, "<h2 id=\"semafor\">Семафор<a class=\"heading-anchor\""));  // with its anchor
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
  EXPECT_FALSE(Has(form, "name=\"publish_mode\" value=\"schedule\""));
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
  EXPECT_EQ(testnet::WithoutStartLine(app_->Stderr()), "");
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
  EXPECT_TRUE(Has(AdminGet("/admin"), "Запланирована на 1 марта 2031, 09:00"));

  // A bad time is refused with its message, nothing stored.
  FormFields bad = Article("bad-time", "<p>x</p>");
  bad.insert(bad.end(), {{"publish_mode", "schedule"}, {"publish_clock", "25:00"}});
  testnet::Response refused = AdminPost("/admin/article/add", bad);
  EXPECT_EQ(refused.status, 200);
  EXPECT_TRUE(Has(refused, "Время публикации должно быть в виде ЧЧ:ММ"));
  EXPECT_TRUE(Has(refused, "aria-invalid=\"true\" aria-describedby=\"publish_clock-error\""));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM article WHERE url = 'bad-time'"), "0");

  // Two seconds ahead, by the database's clock, set behind the blog: it
  // reads the schedule again after the next change.
  ASSERT_TRUE(database_->Exec("UPDATE article_schedule SET publish_at = NOW() + INTERVAL 2 SECOND "
                              "WHERE article_id = " + id)
                  .has_value());
  ASSERT_EQ(AdminPost("/admin/tag/add", {{"tag", "Сброс"}, {"url", "reset"}}).status, 302);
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

// Everything the blog's own connections ran while `work` ran, as "command:
// statement", from the general query log; the test's own connection is
// left out.
std::vector<std::string> AllStatementsDuring(testdb::Database& database, const std::function<void()>& work) {
  auto before = database.Log();
  EXPECT_TRUE(before.has_value()) << before.error().Message();
  work();
  auto after = database.Log();
  EXPECT_TRUE(after.has_value()) << after.error().Message();
  std::vector<std::string> statements;
  if (before && after) {
    for (size_t i = before->size(); i < after->size(); ++i) {
      statements.push_back((*after)[i].command + ": " + (*after)[i].text);
    }
  }
  return statements;
}

// With the schedule table and an article scheduled years ahead, a blog that
// nobody asks sends nothing to the database; a change makes it read the
// next moment once.
TEST_F(ArticleStudioTest, AnIdleBlogSendsNoStatementForItsSchedule) {
  WithTables();
  ASSERT_TRUE(database_->Exec("INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES "
                              "(5, 'later', '2031-03-01 07:30:00', 'Позже', '<p>x</p>', 0);"
                              "INSERT INTO article_schedule (article_id, publish_at) VALUES (5, '2031-03-01 07:30:00')")
                  .has_value());
  StartApp();
  std::this_thread::sleep_for(milliseconds(1000));  // past the first read at start-up
  std::vector<std::string> idle =
      AllStatementsDuring(*database_, [] { std::this_thread::sleep_for(std::chrono::seconds(5)); });
  EXPECT_EQ(idle, std::vector<std::string>{});

  std::vector<std::string> changed = AllStatementsDuring(*database_, [&] {
    ASSERT_EQ(AdminPost("/admin/tag/add", {{"tag", "Сброс"}, {"url", "reset"}}).status, 302);
    std::this_thread::sleep_for(milliseconds(2500));
  });
  const std::string read_next =
      "Execute: SELECT MIN(publish_at), TIMESTAMPDIFF(MICROSECOND, NOW(6), MIN(publish_at)) DIV 1000 FROM "
      "article_schedule";
  EXPECT_EQ(std::count(changed.begin(), changed.end(), read_next), 1);
  EXPECT_EQ(std::count_if(changed.begin(), changed.end(),
                          [](const std::string& s) { return s.find("article_schedule") != std::string::npos; }),
            1)
      << "the change itself does not touch the schedule";
  EXPECT_EQ(testnet::WithoutStartLine(app_->Stderr()), "");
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

// An unpublished article in HTML with a Go block, tagged, for the preview.
constexpr const char* kDraft = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (2, 'draft', '2022-04-01 10:00:00', 'Черновик', NULL,
  '<p>до</p><pre><code class="language-go">sem <- struct{}{}</code></pre>', NULL, NULL, NULL, 0);
INSERT INTO article_tag (article_id, tag_id) VALUES (2, 1);
)sql";

constexpr std::string_view kBanner = "Предпросмотр — так статью увидят читатели";

// With its tables the form offers the format and the schedule, and the
// stored article's choices come back checked; the picture field has its
// picker and the form its preview button.
TEST_F(ArticleStudioTest, TheFormOffersFormatScheduleAPictureAndAPreview) {
  WithTables();
  ASSERT_TRUE(database_->Exec("INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES "
                              "(5, 'later', '2031-03-01 07:30:00', 'Позже', '<p>x</p>', 0);"
                              "INSERT INTO article_schedule (article_id, publish_at) VALUES (5, '2031-03-01 07:30:00');"
                              "INSERT INTO article_source (article_id, format, source) VALUES (5, 'markdown', 'x')")
                  .has_value());
  StartApp();
  testnet::Response add = AdminGet("/admin/article/add");
  ASSERT_EQ(add.status, 200);
  for (const char* control : {
           "name=\"format\" value=\"markdown\" checked>", "name=\"format\" value=\"html\" >",
           "name=\"publish_mode\" value=\"now\" checked>", "name=\"publish_mode\" value=\"schedule\" >",
           "name=\"publish_clock\" type=\"time\" value=\"09:00\"", "data-media-picker=\"image\"",
           "formaction=\"/admin/article/preview/0\" formtarget=\"article-preview\"", "data-format-hint>Markdown<",
           "data-picture-upload=\"image\"", "data-text-picture>"}) {
    EXPECT_TRUE(Has(add, control)) << control;
  }
  testnet::Response edit = AdminGet("/admin/article/edit/5");
  ASSERT_EQ(edit.status, 200);
  for (const char* control : {
           "name=\"format\" value=\"markdown\" checked>", "name=\"publish_mode\" value=\"schedule\" checked>",
           "name=\"publish_clock\" type=\"time\" value=\"07:30\"", "data-format-hint>Markdown<",
           "formaction=\"/admin/article/preview/5\"", "href=\"/admin/article/preview/5\""}) {
    EXPECT_TRUE(Has(edit, control)) << control;
  }
}

// The stored article as readers will see it, published or not, behind the
// password and kept by no cache; the public address stays missing.
TEST_F(ArticleStudioTest, PreviewShowsAStoredDraftAsReadersWillSeeIt) {
  ASSERT_TRUE(database_->Exec(kDraft).has_value());
  StartApp();
  EXPECT_EQ(Page("/admin/article/preview/2").status, 401);

  testnet::Response preview = AdminGet("/admin/article/preview/2");
  ASSERT_EQ(preview.status, 200);
  EXPECT_EQ(preview.Header("Cache-Control"), "no-store");
  EXPECT_TRUE(Has(preview, kBanner));
  EXPECT_TRUE(Has(preview, "<h1")) << "the public article page";
  EXPECT_TRUE(Has(preview, "data-lang=\"Go\"")) << "the Go block is highlighted";
  EXPECT_TRUE(Has(preview, "href=\"/tag/go\"")) << "its own tag";
  EXPECT_TRUE(Has(preview, "href=\"/article/first\"")) << "the sidebar's newest articles";
  EXPECT_TRUE(Has(preview, "site-footer"));
  EXPECT_EQ(Page("/article/draft").status, 404);
  EXPECT_FALSE(Has(Page("/article/first"), kBanner)) << "the public page has no banner";

  // Shown afresh each time: an edit is in the next preview at once.
  ASSERT_TRUE(database_->Exec("UPDATE article SET title = 'Переписан' WHERE id = 2").has_value());
  EXPECT_TRUE(Has(AdminGet("/admin/article/preview/2"), "Переписан"));
  EXPECT_EQ(AdminGet("/admin/article/preview/99").status, 404);
}

// The posted, unsaved fields are shown the same way; nothing is stored and
// the page cache is not emptied.
TEST_F(ArticleStudioTest, PreviewOfPostedFieldsStoresNothingAndFlushesNothing) {
  WithTables();
  ASSERT_TRUE(database_->Exec(kDraft).has_value());
  StartApp();
  // Warm the cached public page: from here on it is served without a statement.
  ASSERT_EQ(Page("/article/first").status, 200);
  ASSERT_EQ(PublicStatements("/article/first"), 0);
  const std::string before = RowCounts();

  FormFields fields = Article("unsaved", std::string(kMarkdownSource));
  fields.insert(fields.end(), {{"format", "markdown"}, {"publish_mode", "schedule"}, {"publish_clock", "09:00"},
                               {"title", "Несохранённая"}});
  for (const char* address : {"/admin/article/preview/0", "/admin/article/preview/2"}) {
    SCOPED_TRACE(address);
    testnet::Response preview = AdminPost(address, fields);
    ASSERT_EQ(preview.status, 200) << preview.body;
    EXPECT_EQ(preview.Header("Cache-Control"), "no-store");
    EXPECT_TRUE(Has(preview, kBanner));
    EXPECT_TRUE(Has(preview, "Несохранённая"));
    EXPECT_TRUE(Has(preview, "<h2")) << "the Markdown is rendered";
    EXPECT_TRUE(Has(preview, "data-lang=\"Go\""));
    EXPECT_TRUE(Has(preview, "href=\"/tag/go\"")) << "the checked tag";
  }
  // Unchecking the tag drops it from the preview of the stored article too.
  FormFields untagged = Article("draft", "<p>без тегов</p>");
  untagged.erase(std::remove(untagged.begin(), untagged.end(), std::pair<std::string, std::string>("tag", "1")),
                 untagged.end());
  testnet::Response bare = AdminPost("/admin/article/preview/2", untagged);
  ASSERT_EQ(bare.status, 200);
  EXPECT_FALSE(Has(bare, "class=\"tag\" href=\"/tag/go\""));

  // A field still empty while typing: the page shows today's date.
  testnet::Response typing = AdminPost("/admin/article/preview/0", {{"text", "<p>только начато"}});
  EXPECT_EQ(typing.status, 200) << typing.body;

  EXPECT_EQ(RowCounts(), before);
  EXPECT_EQ(Scalar("SELECT title FROM article WHERE id = 2"), "Черновик");
  EXPECT_EQ(PublicStatements("/article/first"), 0) << "the page cache was emptied";
  EXPECT_EQ(testnet::WithoutStartLine(app_->Stderr()), "");
}

// The author's text passes into the preview as written, scripts and all;
// the answer's policy lets none of them run on the administration's origin.
TEST_F(ArticleStudioTest, PreviewsRunNoScriptOfTheText) {
  const std::string hostile = "<p>x</p><script>document.title = 1</script><img src=\"/none\" onerror=\"alert(1)\">";
  ASSERT_TRUE(database_->Exec("UPDATE article SET text = '" + hostile + "' WHERE id = 1").has_value());
  StartApp();
  FormFields fields = Article("unsaved", hostile);
  for (testnet::Response preview : {AdminGet("/admin/article/preview/1"), AdminPost("/admin/article/preview/0", fields)}) {
    ASSERT_EQ(preview.status, 200) << preview.body;
    EXPECT_TRUE(Has(preview, "<script>document.title = 1</script>")) << "the text is shown as written";
    std::vector<std::string> policies;
    for (const auto& [name, value] : preview.headers) {
      if (name == "Content-Security-Policy") policies.push_back(value);
    }
    // Each policy is enforced: the preview's and the one of every private page.
    EXPECT_EQ(policies, (std::vector<std::string>{"frame-ancestors 'none'", "script-src 'none'; object-src 'none'"}));
  }
}

// The preview posts pass the same guard as every administration post.
TEST_F(ArticleStudioTest, PreviewPostsFromAnotherSiteAreRefused) {
  StartApp();
  testnet::Response refused =
      AdminPost("/admin/article/preview/0", Article("x", "<p>x</p>"), {"Origin: https://evil.example"});
  EXPECT_EQ(refused.status, 403);
  EXPECT_FALSE(Has(refused, kBanner));
}

// A text whose tags do not balance is stored as written, and saved as any
// valid text is: back to the list, whose notice says which tag is left open
// and where, as the edit page does when opened and the form an edit stays on.
TEST_F(ArticleStudioTest, TheFormWarnsOfTagsLeftOpenAndStoresTheTextAsWritten) {
  StartApp();
  const std::string open = "<p>один</p>\n<p>два</p>\n<div class=\"note\">\n<p>три</p>";
  const std::string warning = "Не закрыт тег &lt;div&gt;, строка 3";
  // The list the save led to, with the mark the save left.
  auto list_after = [&](const testnet::Response& saved) {
    EXPECT_EQ(saved.status, 302);
    EXPECT_EQ(saved.Header("Location"), "/admin");
    const std::string cookie = saved.Header("Set-Cookie").substr(0, saved.Header("Set-Cookie").find(';'));
    EXPECT_FALSE(cookie.empty());
    testnet::Response list = AdminGet("/admin", {"Cookie: " + cookie});
    EXPECT_EQ(list.status, 200);
    return list;
  };

  testnet::Response added = AdminPost("/admin/article/add", Article("open-div", open));
  const std::string id = Scalar("SELECT id FROM article WHERE url = 'open-div'");
  EXPECT_EQ(Scalar("SELECT text FROM article WHERE id = " + id), open);
  testnet::Response list = list_after(added);
  EXPECT_TRUE(Has(list, "data-saved-id=\"" + id + "\">Статья сохранена. " + warning + "</p>")) << list.body;

  // The edit page says it when opened, the saved notice not again.
  testnet::Response edit = AdminGet("/admin/article/edit/" + id);
  ASSERT_EQ(edit.status, 200);
  EXPECT_TRUE(Has(edit, warning)) << edit.body;
  EXPECT_TRUE(Has(edit, "aria-describedby=\"text-warnings\""));
  EXPECT_FALSE(Has(edit, "data-saved=\"article\""));
  EXPECT_FALSE(Has(AdminGet("/admin/article/edit/1"), "text-warnings")) << "a balanced text has no warning";

  // An edit that still leaves a tag open goes back to the list too.
  const std::string still_open = "<div>\n<section>\n</div>";
  list = list_after(AdminPost("/admin/article/edit/" + id, Article("open-div", still_open)));
  EXPECT_EQ(Scalar("SELECT text FROM article WHERE id = " + id), still_open);
  EXPECT_TRUE(Has(list, "Статья сохранена. Не закрыт тег &lt;section&gt;, строка 2</p>")) << list.body;

  // The action that stays on the form saves and shows the warning there.
  FormFields apply = Article("open-div", open);
  apply.emplace_back("action", "apply");
  testnet::Response stayed = AdminPost("/admin/article/edit/" + id, apply);
  ASSERT_EQ(stayed.status, 200);
  EXPECT_EQ(Scalar("SELECT text FROM article WHERE id = " + id), open);
  EXPECT_TRUE(Has(stayed, "data-saved=\"article\""));
  EXPECT_TRUE(Has(stayed, warning)) << stayed.body;

  // Closed, the notice says the save alone.
  list = list_after(AdminPost("/admin/article/edit/" + id, Article("open-div", "<div>\n</div>")));
  EXPECT_TRUE(Has(list, "data-saved-id=\"" + id + "\">Статья сохранена</p>")) << list.body;

  // Readers get the text closed at its end, the footer outside the article.
  ASSERT_TRUE(database_->Exec("UPDATE article SET text = '<div><p>открыт' WHERE id = " + id).has_value());
  AdminPost("/admin/tag/add", {{"tag", "Сброс"}, {"url", "reset"}});  // empties the page cache
  testnet::Response page = Page("/article/open-div");
  ASSERT_EQ(page.status, 200);
  const auto closed_at = page.body.find("<div><p>открыт</p></div>");
  ASSERT_NE(closed_at, std::string::npos) << page.body;
  EXPECT_LT(closed_at, page.body.find("site-footer"));
}

// The list names each scheduled article's moment, read for all of them in
// one statement.
TEST_F(ArticleStudioTest, TheListShowsScheduledMomentsFromOneRead) {
  WithTables();
  ASSERT_TRUE(database_->Exec(
                  "INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES "
                  "(5, 'a', '2031-03-01 09:00:00', 'А', '<p>a</p>', 0), (6, 'b', '2031-12-24 18:30:00', 'Б', '<p>b</p>', 0);"
                  "INSERT INTO article_schedule (article_id, publish_at) VALUES "
                  "(5, '2031-03-01 09:00:00'), (6, '2031-12-24 18:30:00')")
                  .has_value());
  StartApp();
  testnet::Response list;
  std::vector<std::string> statements = StatementsDuring([&] { list = AdminGet("/admin"); });
  ASSERT_EQ(list.status, 200);
  EXPECT_TRUE(Has(list, "Запланирована на 1 марта 2031, 09:00"));
  EXPECT_TRUE(Has(list, "Запланирована на 24 декабря 2031, 18:30"));
  EXPECT_TRUE(Has(list, "Опубликована")) << "the published one keeps its state";
  // The publisher's own reads of the table may fall in the same moment:
  // only the list's read of every schedule, and none per article.
  auto count = [&](std::string_view statement) {
    return std::count_if(statements.begin(), statements.end(),
                         [&](const std::string& s) { return s.starts_with(statement); });
  };
  EXPECT_EQ(count("SELECT article_id, publish_at FROM article_schedule"), 1);
  EXPECT_EQ(count("SELECT publish_at FROM article_schedule WHERE article_id"), 0);
  EXPECT_TRUE(Has(list, "href=\"/admin/article/preview/5\""));
}

}  // namespace

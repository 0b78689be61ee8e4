// The three public pages of the running blog against a seeded database:
// content and order, Russian dates, head texts, not-found pages, and the page
// cache (read through the server's statement counter).
#include <gtest/gtest.h>

#include "tests/app/running_blog.h"

namespace {

// Five published articles (newest first: a5 … a1), one draft, and tags:
// php on a5, a3 and the draft; go on a4; draft-only on the draft; spare on none.
constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'a1', '2020-12-31 23:59:59', 'Первая статья', NULL, '<p>один</p>', 'превью один', NULL, NULL, 1),
 (2, 'a2', '2021-03-05 14:07:09', 'Вторая статья', '/img/a2.svg', '<p>два</p>', 'превью два', 'k2', 'описание два', 1),
 (3, 'a3', '2021-06-15 00:00:00', 'Третья статья', NULL, '<p>три <b>жирно</b></p>', NULL, NULL, NULL, 1),
 (4, 'a4', '2022-01-09 08:00:00', 'Четвёртая статья', NULL, '<p>четыре</p>', 'превью четыре', NULL, NULL, 1),
 (5, 'a5', '2023-02-28 10:00:00', 'Пятая <статья>', NULL, '<p>пять</p>', 'превью пять', 'k5', 'описание пять', 1),
 (6, 'draft', '2024-01-01 00:00:00', 'Черновик', NULL, '<p>скрыто</p>', 'превью черновика', NULL, NULL, 0);
INSERT INTO tag (id, url, tag) VALUES (1, 'php', 'PHP'), (2, 'go', 'Go'), (3, 'draft-only', 'Только черновик'), (4, 'spare', 'Запасной');
INSERT INTO article_tag (article_id, tag_id) VALUES (5, 1), (3, 1), (6, 1), (4, 2), (6, 3);
)sql";

class PublicPagesTest : public apptest::RunningBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::RunningBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
    StartApp();
  }

  // Statements the database executed while `request` ran.
  template <class F>
  int64_t StatementsDuring(F&& request) {
    auto before = database_->StatusCounter("Com_stmt_execute");
    request();
    auto after = database_->StatusCounter("Com_stmt_execute");
    EXPECT_TRUE(before.has_value() && after.has_value());
    return *after - *before;
  }
};

using apptest::Has;

// Each text appears, in this order.
void ExpectInOrder(const testnet::Response& page, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& text : texts) {
    size_t found = page.body.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text;
    at = found + text.size();
  }
}

TEST_F(PublicPagesTest, MainPageListsPublishedArticlesNewestFirst) {
  testnet::Response page = Page("/");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  ExpectInOrder(page, {"Пятая &lt;статья&gt;", "Четвёртая статья", "Третья статья", "Вторая статья", "Первая статья"});
  ExpectInOrder(page, {"28 февраля 2023", "9 января 2022", "15 июня 2021", "5 марта 2021", "31 декабря 2020"});
  for (const char* text : {"Кварцель - статьи про PHP, Go, алгоритмы", "список статей", "Список статей",
                           "Тарвилин, программист, PHP, Go, Golang, программирование, статьи, блог", "превью два",
                           "/article/a2", "/img/a2.svg"}) {
    EXPECT_TRUE(Has(page, text)) << text;
  }
  EXPECT_FALSE(Has(page, "Черновик"));
  EXPECT_FALSE(Has(page, "<статья>"));
}

TEST_F(PublicPagesTest, TagPageShowsThePublishedArticlesOfTheTag) {
  testnet::Response page = Page("/tag/php");
  ASSERT_EQ(page.status, 200);
  ExpectInOrder(page, {"Пятая &lt;статья&gt;", "Третья статья"});
  EXPECT_TRUE(Has(page, "статьи с тегом PHP"));
  EXPECT_TRUE(Has(page, "программирование, статьи, блог, PHP"));
  EXPECT_TRUE(Has(page, "Тег<br>PHP"));
  EXPECT_FALSE(Has(page, "Четвёртая статья"));
  EXPECT_FALSE(Has(page, "Черновик"));

  // A tag whose only article is a draft is shown with an empty list.
  testnet::Response draft_only = Page("/tag/draft-only");
  EXPECT_EQ(draft_only.status, 200);
  EXPECT_TRUE(Has(draft_only, "Тег<br>Только черновик"));
  EXPECT_FALSE(Has(draft_only, "Черновик<"));
}

TEST_F(PublicPagesTest, ArticlePageShowsTheArticleAndTheSidebar) {
  testnet::Response page = Page("/article/a2");
  ASSERT_EQ(page.status, 200);
  EXPECT_TRUE(Has(page, "Статья<br>Вторая статья"));
  EXPECT_TRUE(Has(page, "<p>два</p>"));
  EXPECT_TRUE(Has(page, "5 марта 2021"));
  EXPECT_TRUE(Has(page, "описание два"));
  EXPECT_TRUE(Has(page, "/img/a2.svg"));
  // The sidebar: the three newest published articles and the tags in use.
  ExpectInOrder(page, {"/article/a5", "/article/a4", "/article/a3"});
  EXPECT_TRUE(Has(page, "/tag/php"));
  EXPECT_TRUE(Has(page, "/tag/go"));
  EXPECT_FALSE(Has(page, "/tag/draft-only"));
  EXPECT_FALSE(Has(page, "/tag/spare"));
  // a1, the previous article, is linked below the text, but not in the sidebar.
  const std::size_t sidebar = page.body.find("<aside");
  ASSERT_NE(sidebar, std::string::npos);
  EXPECT_EQ(page.body.find("/article/a1", sidebar), std::string::npos);

  testnet::Response bold = Page("/article/A3/");
  EXPECT_EQ(bold.status, 200);
  EXPECT_TRUE(Has(bold, "<p>три <b>жирно</b></p>"));
}

// What follows the page's own <aside>.
testnet::Response SidebarOf(const testnet::Response& page) {
  testnet::Response sidebar = page;
  const std::size_t at = page.body.find("<aside");
  EXPECT_NE(at, std::string::npos);
  sidebar.body = at == std::string::npos ? "" : page.body.substr(at);
  return sidebar;
}

TEST_F(PublicPagesTest, TheSidebarHoldsTheNewestThreeTheShownArticleAmongThem) {
  // The newest article lists itself first, marked as the one being read and still a link.
  testnet::Response newest = SidebarOf(Page("/article/a5"));
  ExpectInOrder(newest, {"href=\"/article/a5\" aria-current=\"page\">Пятая &lt;статья&gt;</a>",
                         "href=\"/article/a4\">", "href=\"/article/a3\">"});
  EXPECT_EQ(newest.body.find("aria-current", newest.body.find("aria-current") + 1), std::string::npos);
  EXPECT_FALSE(Has(SidebarOf(Page("/article/a1")), "aria-current")) << "an older article is not among them";

  // An article alone in the blog shows itself.
  ASSERT_TRUE(database_->Exec("UPDATE article SET is_active = 0 WHERE id <> 2").has_value());
  StartApp();
  testnet::Response alone = SidebarOf(Page("/article/a2"));
  EXPECT_TRUE(Has(alone, "href=\"/article/a2\" aria-current=\"page\">Вторая статья</a>")) << alone.body;
  EXPECT_FALSE(Has(alone, "Пока пусто."));
}

TEST_F(PublicPagesTest, MissingAndUnpublishedPagesAreNotFoundAndNotCached) {
  for (const char* path : {"/tag/nosuchtag", "/article/nosuch", "/article/draft"}) {
    SCOPED_TRACE(path);
    testnet::Response page = Page(path);
    EXPECT_EQ(page.status, 404);
    EXPECT_TRUE(Has(page, "Страница не найдена"));
    // Nothing was stored: the next request asks the database again.
    EXPECT_GT(StatementsDuring([&] { Page(path); }), 0);
  }
  EXPECT_FALSE(Mail().has_value());
}

TEST_F(PublicPagesTest, SecondRequestRunsNoStatement) {
  for (const char* path : {"/", "/tag/php", "/article/a2"}) {
    SCOPED_TRACE(path);
    EXPECT_GT(StatementsDuring([&] { EXPECT_EQ(Page(path).status, 200); }), 0);
    EXPECT_EQ(StatementsDuring([&] { EXPECT_EQ(Page(path).status, 200); }), 0);
  }
  // Any query string is served from the entry of "/".
  EXPECT_EQ(StatementsDuring([&] { EXPECT_EQ(Page("/?page=2").status, 200); }), 0);
  // The parameter is the key as the client wrote it: PHP is a second entry.
  EXPECT_GT(StatementsDuring([&] { EXPECT_EQ(Page("/tag/PHP").status, 200); }), 0);
  EXPECT_EQ(StatementsDuring([&] { EXPECT_EQ(Page("/tag/PHP").status, 200); }), 0);
}

TEST_F(PublicPagesTest, RowsChangedBehindTheServerStayInvisibleUntilTheCacheEmpties) {
  ASSERT_TRUE(Has(Page("/"), "Вторая статья"));
  ASSERT_TRUE(database_->Exec("UPDATE article SET title = 'Изменённая' WHERE id = 2").has_value());
  testnet::Response cached = Page("/");
  EXPECT_TRUE(Has(cached, "Вторая статья"));
  EXPECT_FALSE(Has(cached, "Изменённая"));
  // A new process starts with an empty cache.
  StartApp();
  EXPECT_TRUE(Has(Page("/"), "Изменённая"));
}

// Counts the occurrences of `part` in `text`.
std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST_F(PublicPagesTest, UnreadableTimeBreaksOnlyThePagesThatShowIt) {
  // A zero date, which the database may hold for an unset time, becomes the
  // oldest of the published articles: the sixth newest, never in the
  // sidebar, but a1's previous article and, by the tag go, related to a4.
  ASSERT_TRUE(database_
                  ->Exec("SET SESSION sql_mode = ''; INSERT INTO article (id, url, publish_time, title, text, is_active) "
                         "VALUES (7, 'broken', '0000-00-00 00:00:00', 'Сломанная', 'x', 1); "
                         "INSERT INTO article_tag (article_id, tag_id) VALUES (7, 2)")
                  .has_value());
  // Every page whose own data can be read is shown, without the way to it.
  for (const char* path : {"/article/a1", "/article/a2", "/article/a3", "/article/a4", "/article/a5", "/tag/php"}) {
    SCOPED_TRACE(path);
    testnet::Response page = Page(path);
    EXPECT_EQ(page.status, 200);
    EXPECT_FALSE(Has(page, "/article/broken"));
  }
  EXPECT_TRUE(Has(Page("/article/a1"), "rel=\"next\"")) << "its newer neighbour stays";
  EXPECT_FALSE(Mail().has_value()) << "nothing failed";
  EXPECT_EQ(Occurrences(app_->Stderr(), "/article/broken left out of the ways onward: parsing time "
                                        "\"0000-00-00 00:00:00\": month out of range"),
            1u)
      << app_->Stderr();

  for (const char* path : {"/", "/article/broken", "/tag/go"}) {
    SCOPED_TRACE(path);
    testnet::Response page = Page(path);
    EXPECT_EQ(page.status, 500);
    EXPECT_TRUE(Has(page, "Внутренняя ошибка"));
    // Errors are never cached.
    EXPECT_GT(StatementsDuring([&] { EXPECT_EQ(Page(path).status, 500); }), 0);
  }
  auto mail = Mail();
  ASSERT_TRUE(mail.has_value());
  EXPECT_NE(mail->bytes.find("Код: 500\r\nТекст: "), std::string::npos);
  EXPECT_NE(mail->bytes.find("0000-00-00 00:00:00"), std::string::npos) << mail->bytes;

  // Among the three newest it is in every article page's sidebar, and fails them.
  ASSERT_TRUE(database_->Exec("UPDATE article SET is_active = 0 WHERE id IN (1, 2, 3)").has_value());
  StartApp();
  EXPECT_EQ(Page("/article/a5").status, 500);
}

}  // namespace

namespace {

// Code with a language is coloured when the page is built; the stored text
// keeps its plain block, and a block without a language is left as stored.
TEST_F(PublicPagesTest, ArticleCodeIsHighlightedWhenThePageIsBuilt) {
  const std::string stored =
      "<p>x</p><pre><code class=\"language-go\">func main() { a := &lt;-ch }</code></pre>"
      "<pre><code>plain &amp; kept</code></pre>";
  ASSERT_TRUE(database_->Exec("UPDATE article SET text = '" + stored + "' WHERE url = 'a1'").has_value());
  testnet::Response page = Page("/article/a1");
  ASSERT_EQ(page.status, 200);
  EXPECT_TRUE(Has(page, "<span class=\"k\">func</span>")) << page.body;
  EXPECT_TRUE(Has(page, "tabindex=\"0\""));
  EXPECT_TRUE(Has(page, "&lt;-"));
  EXPECT_FALSE(Has(page, "<-ch"));
  EXPECT_TRUE(Has(page, "<pre><code>plain &amp; kept</code></pre>"));
  EXPECT_TRUE(Has(page, "/css/code.css?v="));
  auto text = database_->Scalar("SELECT text FROM article WHERE url = 'a1'");
  ASSERT_TRUE(text.has_value() && text->has_value());
  EXPECT_EQ(**text, stored);
}

}  // namespace

// The article and tag lists of the administration area against the running
// blog: each article's state and tags from one extra read, and the notice of
// a save, shown once and cleared.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/admin_blog.h"

namespace {

using apptest::FormFields;
using apptest::Has;

constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, is_active) VALUES
 (1, 'first', '2021-03-05 14:30:00', 'Первая', '/img/1.svg', '<p>один</p>', 1),
 (2, 'second', '2022-01-09 08:00:00', 'Вторая', NULL, '<p>два</p>', 0),
 (3, 'third', '2023-01-01 00:00:00', 'Третья', NULL, '<p>три</p>', 1);
INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go'), (2, 'php', 'PHP'), (3, 'db', 'Базы данных');
INSERT INTO article_tag (article_id, tag_id) VALUES (1, 3), (1, 1), (2, 2);
)sql";

constexpr const char* kClearing = "saved=; Path=/admin; Max-Age=0; HttpOnly; SameSite=Strict";

std::vector<std::string> SetCookies(const testnet::Response& answer) {
  std::vector<std::string> cookies;
  for (const auto& [name, value] : answer.headers) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "set-cookie") cookies.push_back(value);
  }
  return cookies;
}

// The markup of the table row with this id attribute.
std::string Row(const testnet::Response& page, const std::string& id) {
  const std::string& html = page.body;
  std::size_t at = html.find("id=\"" + id + "\"");
  if (at == std::string::npos) return "(no row " + id + ")";
  std::size_t start = html.rfind("<tr", at);
  return html.substr(start, html.find("</tr>", at) - start);
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class AdminListsTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
    StartApp();
  }
};

TEST_F(AdminListsTest, ArticleListShowsStateAndTagsFromOneMoreRead) {
  testnet::Response list;
  const auto statements = StatementsDuring([&] { list = AdminGet("/admin"); });
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(statements.size(), 2u) << "the articles, then the tags of all of them";
  EXPECT_TRUE(statements[1].starts_with("SELECT DISTINCT at.article_id")) << statements[1];

  const std::string first = Row(list, "article-1"), second = Row(list, "article-2"), third = Row(list, "article-3");
  EXPECT_TRUE(Contains(first, ">Опубликована<")) << first;
  EXPECT_TRUE(Contains(second, ">Черновик<")) << second;
  EXPECT_FALSE(Contains(second, "Опубликована")) << second;
  EXPECT_TRUE(Contains(third, ">Опубликована<")) << third;
  EXPECT_LT(first.find(">Go<"), first.find(">Базы данных<")) << first;
  EXPECT_FALSE(Contains(first, ">PHP<")) << first;
  EXPECT_TRUE(Contains(second, ">PHP<")) << second;
  EXPECT_TRUE(Contains(third, "без тегов")) << third;
  EXPECT_FALSE(Has(list, "Статья сохранена"));
  EXPECT_TRUE(SetCookies(list).empty()) << "nothing to clear";
}

TEST_F(AdminListsTest, EachListTakesItsOwnSavedMarkOnce) {
  struct Case {
    std::string path;
    std::string cookie;
    std::string notice;  // "" when none is shown
    std::string marked;  // the marked row's id attribute, "" for none
    bool cleared;
  };
  const Case cases[] = {
      {"/admin", "saved=article-2", "Статья сохранена", "article-2", true},
      {"/admin", "lang=ru; saved=article", "Статья сохранена", "", true},
      {"/admin/tag", "saved=tag-3", "Тег сохранён", "tag-3", true},
      {"/admin/tag", "saved=article-2", "", "", false},
      {"/admin", "saved=tag-3", "", "", false},
      {"/admin", "saved=article-2<b>", "", "", true},
      {"/admin/tag", "saved=tag-0", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " with " + c.cookie);
    testnet::Response list = AdminGet(c.path, {"Cookie: " + c.cookie});
    ASSERT_EQ(list.status, 200);
    for (const char* notice : {"Статья сохранена", "Тег сохранён"}) {
      EXPECT_EQ(Has(list, notice), c.notice == notice) << notice;
    }
    EXPECT_EQ(Has(list, "class=\"is-saved\""), !c.marked.empty());
    if (!c.marked.empty()) {
      EXPECT_TRUE(Contains(Row(list, c.marked), "class=\"is-saved\"")) << Row(list, c.marked);
    }
    EXPECT_EQ(SetCookies(list), c.cleared ? std::vector<std::string>{kClearing} : std::vector<std::string>{});
  }
}

// The save paths set the mark on their redirect, whose address stays as it
// was; the list it leads to shows it once.
TEST_F(AdminListsTest, AfterASaveTheListSaysSoOnce) {
  struct Case {
    std::string name;
    std::string path;
    FormFields fields;
    std::string location;
    std::string notice;
  };
  const Case cases[] = {
      {"new tag", "/admin/tag/add", {{"tag", "Rust"}, {"url", "rust"}}, "/admin/tag", "Тег сохранён"},
      {"edited tag", "/admin/tag/edit/2", {{"tag", "PHP 8"}, {"url", "php"}}, "/admin/tag", "Тег сохранён"},
      {"edited article", "/admin/article/edit/3",
       {{"title", "Третья, правка"}, {"image", "/img/3.svg"}, {"url", "third"}, {"text", "<p>три</p>"},
        {"publish_time", "2023-01-01"}, {"action", "save"}},
       "/admin", "Статья сохранена"},
      {"new article", "/admin/article/add",
       {{"title", "Четвёртая"}, {"image", "/img/4.svg"}, {"url", "fourth"}, {"text", "<p>4</p>"},
        {"publish_time", "2024-02-02"}},
       "/admin", "Статья сохранена"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testnet::Response saved = AdminPost(c.path, c.fields);
    ASSERT_EQ(saved.status, 302) << saved.body.substr(0, 300);
    EXPECT_EQ(saved.Header("Location"), c.location);
    const std::vector<std::string> cookies = SetCookies(saved);
    ASSERT_EQ(cookies.size(), 1u);
    const std::string pair = cookies[0].substr(0, cookies[0].find(';'));
    EXPECT_TRUE(Contains(cookies[0], "; Path=/admin; Max-Age=60; HttpOnly; SameSite=Strict")) << cookies[0];

    testnet::Response list = AdminGet(c.location, {"Cookie: " + pair});
    EXPECT_TRUE(Has(list, c.notice)) << pair;
    EXPECT_TRUE(Has(list, "class=\"is-saved\"")) << pair << ": the saved row is marked";
    EXPECT_EQ(SetCookies(list), std::vector<std::string>{kClearing});
    EXPECT_FALSE(Has(AdminGet(c.location), c.notice)) << "shown once";
  }
}

}  // namespace

// The article pages of the administration area against the running blog:
// the list, adding and editing with validation, duplicate addresses, tag
// links, the page cache, and the cross-site guard.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/admin_blog.h"

namespace {

using apptest::FormFields;
using apptest::Has;

constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'first', '2021-03-05 14:30:00', 'Первая', '/img/1.svg', '<p>один</p>', 'превью', 'k', 'd', 1),
 (2, 'second', '2022-01-09 08:00:00', 'Вторая', NULL, '<p>два</p>', NULL, NULL, NULL, 1),
 (3, 'draft', '2023-01-01 00:00:00', 'Черновик', NULL, '<p>три</p>', NULL, NULL, NULL, 0);
INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go'), (2, 'php', 'PHP'), (3, 'db', 'Базы данных');
INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1), (1, 2);
)sql";

FormFields ValidArticle(std::string url) {
  return {{"title", "Новая статья"},   {"image", "/img/new.svg"}, {"url", std::move(url)},
          {"text", "<p>текст</p>"},    {"preview_text", ""},      {"meta_keywords", "go"},
          {"meta_description", "опис"}, {"is_active", "on"},       {"publish_time", "2024-05-06"}};
}

FormFields With(FormFields fields, const FormFields& more) {
  for (const auto& [key, value] : more) {
    auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; });
    if (it != fields.end() && key != "tag") {
      it->second = value;
    } else {
      fields.emplace_back(key, value);
    }
  }
  return fields;
}

FormFields Without(FormFields fields, const std::string& key) {
  std::erase_if(fields, [&](const auto& f) { return f.first == key; });
  return fields;
}

class AdminArticlesTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
    StartApp();
    // Fill the page cache, so a flush shows as statements on the next read.
    Page("/");
  }

  std::string Links(int64_t article) {
    return Scalar("SELECT COALESCE(GROUP_CONCAT(tag_id ORDER BY tag_id), '') FROM article_tag WHERE article_id = " +
                  std::to_string(article));
  }
  std::string Count(const std::string& table) { return Scalar("SELECT COUNT(*) FROM " + table); }
};

TEST_F(AdminArticlesTest, ListShowsEveryArticleAndTheNewFormIsEmpty) {
  testnet::Response list = AdminGet("/admin");
  ASSERT_EQ(list.status, 200);
  for (const char* text : {"Первая", "Вторая", "Черновик", "/admin/article/edit/3", "5 марта 2021"}) {
    EXPECT_TRUE(Has(list, text)) << text;
  }

  testnet::Response add = AdminGet("/admin/article/add");
  ASSERT_EQ(add.status, 200);
  EXPECT_TRUE(Has(add, "Добавление статьи"));
  EXPECT_TRUE(Has(add, "Базы данных"));
  // Published now is the one choice made; no tag is checked.
  EXPECT_TRUE(Has(add, "name=\"publish_mode\" value=\"now\" checked>"));
  size_t checked = 0;
  for (size_t at = add.body.find(" checked"); at != std::string::npos; at = add.body.find(" checked", at + 1)) ++checked;
  EXPECT_EQ(checked, 1u);
  EXPECT_FALSE(Has(add, "Применить"));
  EXPECT_FALSE(Has(add, "field__error"));

  // Any other method is answered like a GET.
  testnet::Response put = testnet::Request(port_, "PUT", "/admin/article/add", {Authorization()});
  EXPECT_EQ(put.status, 200);
  EXPECT_TRUE(Has(put, "Добавление статьи"));
}

TEST_F(AdminArticlesTest, AddStoresValidArticlesAndRejectsTheRest) {
  struct Case {
    std::string name;
    FormFields fields;
    int status;
    std::vector<std::string> shown;  // texts of the answer page
    std::string links;               // of the stored article, when stored
  } cases[] = {
      {"with tags", With(ValidArticle("new-1"), {{"tag", "3"}, {"tag", "1"}}), 302, {}, "1,3"},
      {"without tags", ValidArticle("new-2"), 302, {}, ""},
      {"empty title",
       With(ValidArticle("new-3"), {{"title", ""}, {"tag", "3"}}),
       200,
       {"Название обязательное поле", "value=\"new-3\"", "value=\"3\" checked", "value=\"/img/new.svg\""},
       ""},
      {"taken url with other faults",
       With(ValidArticle("FIRST"), {{"image", "img/x.png"}, {"publish_time", ""}}),
       200,
       {"Статья с данным URL уже существует", "Картинка должен быть URI", "Дата публикации обязательное поле"},
       ""},
      {"empty url", With(ValidArticle(""), {}), 200, {"URL обязательное поле"}, ""},
      {"tag id not a number, other fields invalid", With(ValidArticle("new-4"), {{"title", ""}, {"tag", "3,5"}}), 500,
       {"Внутренняя ошибка"}, ""},
      {"empty tag id", With(ValidArticle("new-5"), {{"tag", ""}}), 500, {"Внутренняя ошибка"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string url;
    for (const auto& [key, value] : c.fields) {
      if (key == "url") url = value;
    }
    const std::string articles_before = Count("article"), links_before = Count("article_tag");
    std::vector<std::string> statements;
    testnet::Response answer;
    statements = StatementsDuring([&] { answer = AdminPost("/admin/article/add", c.fields); });
    ASSERT_EQ(answer.status, c.status) << answer.body.substr(0, 300);
    for (const std::string& text : c.shown) EXPECT_TRUE(Has(answer, text)) << text;
    const bool linked = std::any_of(statements.begin(), statements.end(),
                                    [](const std::string& s) { return s.starts_with("INSERT INTO article_tag"); });
    if (c.status == 302) {
      EXPECT_EQ(answer.Header("Location"), "/admin");
      EXPECT_TRUE(answer.body.empty());
      std::string id = Scalar("SELECT id FROM article WHERE url = '" + url + "'");
      EXPECT_EQ(Links(std::stoll(id)), c.links);
      EXPECT_EQ(linked, !c.links.empty());
      EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', title, publish_time, is_active, COALESCE(preview_text, 'NULL')) "
                       "FROM article WHERE id = " + id),
                "Новая статья|2024-05-06 00:00:00|1|NULL");
      EXPECT_GT(PublicStatements("/"), 0) << "the cache was not emptied";
    } else {
      EXPECT_EQ(Count("article"), articles_before);
      EXPECT_EQ(Count("article_tag"), links_before);
      EXPECT_EQ(PublicStatements("/"), 0) << "a rejected post emptied the cache";
    }
  }
}

TEST_F(AdminArticlesTest, EditShowsTheStoredArticleAndAnswersUnknownIdsWithNotFound) {
  testnet::Response page = AdminGet("/admin/article/edit/1");
  ASSERT_EQ(page.status, 200);
  for (const char* text : {"Редактирование статьи", "value=\"2021-03-05\"", "value=\"1\" checked", "value=\"2\" checked",
                           "Применить", "value=\"first\""}) {
    EXPECT_TRUE(Has(page, text)) << text;
  }
  EXPECT_FALSE(Has(page, "value=\"3\" checked"));

  testnet::Response missing = AdminGet("/admin/article/edit/999");
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(Has(missing, "Страница не найдена"));
  EXPECT_EQ(AdminGet("/admin/article/edit/abc").status, 404);
}

TEST_F(AdminArticlesTest, EditSavesByActionAndUpdatesOnlyTheTagDifferences) {
  const FormFields edited = {{"title", "Первая, правка"}, {"image", "/img/e.png"}, {"url", "first"},
                             {"text", "<p>новый</p>"},     {"is_active", "on"}, {"publish_time", "2021-03-05"},
                             {"tag", "2"},                 {"tag", "3"}};
  struct Case {
    std::string name;
    std::string path;
    FormFields fields;
    int status;
    std::string links;  // after the post
    std::vector<std::string> order;  // the link statements, in the order they ran
    std::string active;
    std::string stored_time = "2021-03-05 14:30:00";  // the same day keeps the time of day
  } cases[] = {
      {"save, old 1 2, posted 2 3", "/admin/article/edit/1", With(edited, {{"action", "save"}}), 302, "2,3",
       {"INSERT INTO article_tag", "DELETE FROM article_tag"}, "1"},
      {"another action stays", "/admin/article/edit/1", With(edited, {{"action", "apply"}}), 200, "2,3",
       {"INSERT INTO article_tag", "DELETE FROM article_tag"}, "1"},
      {"empty action saves", "/admin/article/edit/1", With(edited, {{"action", ""}}), 302, "2,3",
       {"INSERT INTO article_tag", "DELETE FROM article_tag"}, "1"},
      {"action in the query", "/admin/article/edit/1?action=apply", edited, 200, "2,3",
       {"INSERT INTO article_tag", "DELETE FROM article_tag"}, "1"},
      {"no tags posted, box unchecked", "/admin/article/edit/1",
       Without(Without(edited, "tag"), "is_active"), 302, "", {"DELETE FROM article_tag"}, "0"},
      {"another day is stored as posted", "/admin/article/edit/1", With(edited, {{"publish_time", "2021-03-06"}}),
       302, "2,3", {"INSERT INTO article_tag", "DELETE FROM article_tag"}, "1", "2021-03-06 00:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(database_->Exec("DELETE FROM article_tag WHERE article_id = 1; "
                                "INSERT INTO article_tag VALUES (1, 1), (1, 2); "
                                "UPDATE article SET publish_time = '2021-03-05 14:30:00' WHERE id = 1").has_value());
    Page("/");
    testnet::Response answer;
    auto statements = StatementsDuring([&] { answer = AdminPost(c.path, c.fields); });
    ASSERT_EQ(answer.status, c.status) << answer.body.substr(0, 300);
    if (c.status == 302) {
      EXPECT_EQ(answer.Header("Location"), "/admin");
    } else {
      for (const char* text : {"Первая, правка", "value=\"2\" checked", "value=\"3\" checked", "Применить"}) {
        EXPECT_TRUE(Has(answer, text)) << text;
      }
      EXPECT_FALSE(Has(answer, "value=\"1\" checked"));
      EXPECT_FALSE(Has(answer, "field__error"));
    }
    EXPECT_EQ(Links(1), c.links);
    std::vector<std::string> order;
    for (const std::string& s : statements) {
      if (s.find("article_tag") != std::string::npos && !s.starts_with("SELECT")) order.push_back(s.substr(0, 23));
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', title, is_active, image, COALESCE(preview_text, 'NULL'), publish_time) "
                     "FROM article WHERE id = 1"),
              "Первая, правка|" + c.active + "|/img/e.png|NULL|" + c.stored_time);
    EXPECT_GT(PublicStatements("/"), 0) << "the cache was not emptied";
  }
}

TEST_F(AdminArticlesTest, EditRejectsAnotherArticlesUrlAndBadTagIdsStoringNothing) {
  const FormFields base = {{"title", "Тронуто"}, {"url", "first"}, {"text", "x"}, {"image", "/i.png"},
                           {"publish_time", "2021-03-05"}, {"tag", "3"}};
  struct Case {
    std::string name;
    FormFields fields;
    int status;
    std::vector<std::string> shown;
  } cases[] = {
      {"url of another article", With(base, {{"url", "second"}}), 200,
       {"Статья с данным URL уже существует", "value=\"Тронуто\"", "value=\"3\" checked"}},
      {"own url, empty text", With(base, {{"text", ""}}), 200, {"Текст обязательное поле"}},
      {"tag id not a number", With(base, {{"tag", "x"}}), 500, {"Внутренняя ошибка"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testnet::Response answer = AdminPost("/admin/article/edit/1", c.fields);
    ASSERT_EQ(answer.status, c.status);
    for (const std::string& text : c.shown) EXPECT_TRUE(Has(answer, text)) << text;
    if (c.status == 200) {
      EXPECT_FALSE(Has(answer, "URL обязательное поле"));
    }
    EXPECT_EQ(Scalar("SELECT title FROM article WHERE id = 1"), "Первая");
    EXPECT_EQ(Links(1), "1,2");
    EXPECT_EQ(PublicStatements("/"), 0);
  }
  // Saving the article under its own address raises no duplicate message.
  testnet::Response own = AdminPost("/admin/article/edit/1", base);
  EXPECT_EQ(own.status, 302);
}

TEST_F(AdminArticlesTest, ThePostedIdNeverRedirectsAnEditToAnotherArticle) {
  FormFields fields = {{"id", "2"},  {"title", "Правка"}, {"url", "first"}, {"text", "x"},
                       {"image", "/i.png"}, {"publish_time", "2021-03-05"}};
  ASSERT_EQ(AdminPost("/admin/article/edit/1", fields).status, 302);
  EXPECT_EQ(Scalar("SELECT title FROM article WHERE id = 1"), "Правка");
  EXPECT_EQ(Scalar("SELECT title FROM article WHERE id = 2"), "Вторая");
}

TEST_F(AdminArticlesTest, ArticleDeleteAnswersAnEmptyPageAndChangesNothing) {
  testnet::Response answer = AdminPost("/admin/article/delete/1", {});
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.body.empty());
  EXPECT_EQ(Count("article"), "3");
  EXPECT_EQ(PublicStatements("/"), 0);
}

TEST_F(AdminArticlesTest, CrossSitePostsAreRefusedAndSameSiteOnesPass) {
  const std::string host = "127.0.0.1";  // the Host the test client sends
  struct Case {
    std::string name;
    std::vector<std::string> headers;
    int status;
  } cases[] = {
      {"another origin", {"Origin: https://evil.example"}, 403},
      {"origin null", {"Origin: null"}, 403},
      {"cross-site fetch", {"Sec-Fetch-Site: cross-site"}, 403},
      {"own origin", {"Origin: http://" + host, "Sec-Fetch-Site: same-origin"}, 302},
      {"neither header", {}, 302},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string url = "guard-" + std::to_string(++n);
    testnet::Response answer = AdminPost("/admin/article/add", ValidArticle(url), c.headers);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(Count("article WHERE url = '" + url + "'"), c.status == 302 ? "1" : "0");
    if (c.status == 403) {
      EXPECT_TRUE(Has(answer, "Внутренняя ошибка"));
      auto mail = Mail();
      ASSERT_TRUE(mail.has_value());
      EXPECT_NE(mail->bytes.find("Код: 403\r\nТекст: "), std::string::npos);
    }
  }
}

}  // namespace

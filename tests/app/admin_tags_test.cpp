// The tag pages of the administration area against the running blog: the
// list, adding, editing and deleting, duplicate addresses, and the cache.
#include <gtest/gtest.h>

#include "tests/app/admin_blog.h"

namespace {

using apptest::FormFields;
using apptest::Has;

// Drives the blog's tag administration over HTTP and checks each outcome twice, in the answer and
// in the tag table itself, which Tags() flattens into one string. SetUp seeds the database before
// the blog starts, then requests the main page so that it is cached. Tests later count the
// statements behind that page: zero means it came from the cache, more means a change emptied it.
// In the seed, tag 1 is linked to the article and tags 2 and 3 are free.
constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'shared', '2021-03-05 14:30:00', 'Статья', NULL, '<p>один</p>', NULL, NULL, NULL, 1);
INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go'), (2, 'php', 'PHP'), (3, 'spare', 'Запасной');
INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1);
)sql";

// Counts copies, not bytes: 256 copies of the two-byte "я" make 512 bytes but 256 characters, one
// over the tag name's limit of 255. Zero or negative times gives an empty string.
std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class AdminTagsTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function, so this wrapper is needed
    // to stop here before database_ is used.
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
    StartApp();
    Page("/");
  }
  // Ordering by id makes the string stable, so one comparison catches an added, removed or altered
  // tag.
  std::string Tags() {
    return Scalar("SELECT GROUP_CONCAT(CONCAT(id, ':', tag, ':', url) ORDER BY id SEPARATOR ' ') FROM tag");
  }
};

TEST_F(AdminTagsTest, ListAndFormsShowEveryTag) {
  testnet::Response list = AdminGet("/admin/tag");
  ASSERT_EQ(list.status, 200);
  for (const char* text : {"Go", "PHP", "Запасной", "/admin/tag/edit/3", "/admin/tag/delete/3"}) {
    EXPECT_TRUE(Has(list, text)) << text;
  }
  testnet::Response add = AdminGet("/admin/tag/add");
  ASSERT_EQ(add.status, 200);
  EXPECT_TRUE(Has(add, "Добавление тега"));
  testnet::Response edit = AdminGet("/admin/tag/edit/2");
  ASSERT_EQ(edit.status, 200);
  EXPECT_TRUE(Has(edit, "Редактирование тега"));
  EXPECT_TRUE(Has(edit, "value=\"PHP\""));
  EXPECT_TRUE(Has(edit, "value=\"php\""));
}

TEST_F(AdminTagsTest, AddAndEditStoreValidTagsAndRejectTheRest) {
  const std::string before = "1:Go:go 2:PHP:php 3:Запасной:spare";
  // The cases share one database and run in order, so each expected string includes what earlier
  // cases stored: tag 4, added by the fifth, appears in the sixth and seventh. A case inserted
  // midway that stores something changes every later string.
  struct Case {
    std::string name;
    std::string path;
    FormFields fields;
    // 200 is the form shown again with its messages, 302 a stored change.
    int status;
    std::vector<std::string> shown;
    std::string tags;  // afterwards
  } cases[] = {
      {"taken url", "/admin/tag/add", {{"tag", "Новый"}, {"url", "GO"}}, 200,
       {"Тег с данным URL уже существует", "value=\"Новый\""}, before},
      {"empty name and url", "/admin/tag/add", {{"tag", ""}, {"url", ""}}, 200,
       {"Тег обязательное поле", "URL обязательное поле"}, before},
      {"name too long", "/admin/tag/add", {{"tag", Repeat("я", 256)}, {"url", "x"}},
       200, {"Тег должен содержать максимум 255 символов"}, before},
      {"edit to another tag's url", "/admin/tag/edit/2", {{"tag", "PHP"}, {"url", "go"}}, 200,
       {"Тег с данным URL уже существует"}, before},
      {"add, url shared with an article", "/admin/tag/add", {{"tag", "Общий"}, {"url", "shared"}}, 302, {},
       before + " 4:Общий:shared"},
      {"edit with own url", "/admin/tag/edit/2", {{"tag", "PHP 8"}, {"url", "php"}}, 302, {},
       "1:Go:go 2:PHP 8:php 3:Запасной:spare 4:Общий:shared"},
      {"edit with only a name keeps the url", "/admin/tag/edit/3", {{"tag", "Лишний"}}, 302, {},
       "1:Go:go 2:PHP 8:php 3:Лишний:spare 4:Общий:shared"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testnet::Response answer = AdminPost(c.path, c.fields);
    ASSERT_EQ(answer.status, c.status) << answer.body.substr(0, 300);
    for (const std::string& text : c.shown) EXPECT_TRUE(Has(answer, text)) << text;
    EXPECT_EQ(Tags(), c.tags);
    if (c.status == 302) {
      EXPECT_EQ(answer.Header("Location"), "/admin/tag");
      // This request also fills the cache again, so the next case starts with a cached main page.
      EXPECT_GT(PublicStatements("/"), 0) << "the cache was not emptied";
    } else {
      EXPECT_EQ(PublicStatements("/"), 0) << "a rejected post emptied the cache";
    }
  }
}

TEST_F(AdminTagsTest, DeleteAsksFirstThenDeletesEvenAUsedTag) {
  testnet::Response used = AdminGet("/admin/tag/delete/1");
  ASSERT_EQ(used.status, 200);
  EXPECT_TRUE(Has(used, "«Go»"));
  EXPECT_TRUE(Has(used, "Этот тег стоит у статей"));
  testnet::Response spare = AdminGet("/admin/tag/delete/3");
  ASSERT_EQ(spare.status, 200);
  EXPECT_FALSE(Has(spare, "Этот тег стоит у статей"));
  // Both confirmation pages have been opened by now, and neither removed anything.
  EXPECT_EQ(Tags(), "1:Go:go 2:PHP:php 3:Запасной:spare");
  // First visit: the tag, its articles, and the tags and texts of the published articles for the cards.
  EXPECT_EQ(PublicStatements("/tag/go"), 1 + 1 + 2);

  testnet::Response deleted = AdminPost("/admin/tag/delete/1", {});
  ASSERT_EQ(deleted.status, 302);
  EXPECT_EQ(deleted.Header("Location"), "/admin/tag");
  EXPECT_EQ(Tags(), "2:PHP:php 3:Запасной:spare");
  // The page was served just above, so 404 also rules out a copy cached by that visit.
  EXPECT_EQ(Page("/tag/go").status, 404);
}

TEST_F(AdminTagsTest, UnknownIdsAreInternalFailures) {
  for (const char* path : {"/admin/tag/edit/99", "/admin/tag/delete/99"}) {
    SCOPED_TRACE(path);
    testnet::Response page = AdminGet(path);
    EXPECT_EQ(page.status, 500);
    EXPECT_TRUE(Has(page, "Внутренняя ошибка"));
    auto mail = Mail();
    // The mail is dereferenced next, so a missing one must end the test here.
    ASSERT_TRUE(mail.has_value());
    EXPECT_NE(mail->bytes.find("sql: no rows in result set"), std::string::npos);
  }
  // The loop only opens pages; the delete itself must fail for an unknown id too, leaving the tags
  // as seeded.
  EXPECT_EQ(AdminPost("/admin/tag/delete/99", {}).status, 500);
  EXPECT_EQ(Tags(), "1:Go:go 2:PHP:php 3:Запасной:spare");
}

}  // namespace

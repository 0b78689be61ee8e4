// The article form's one publish choice, its new tags typed beside the tag
// boxes, the format a new article starts in, and the blog's time zone, over
// HTTP against the running blog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/app/admin_blog.h"

namespace {

using apptest::FormFields;
using apptest::Has;

constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES
 (1, 'first', '2021-03-05 14:30:00', 'Первая', '<p>один</p>', 1);
INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go'), (2, 'algo', 'Алгоритмы');
)sql";

std::string RepoFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(testnet::RequireEnv("TEST_REPO_ROOT")) / path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

FormFields Fields(const std::string& url, FormFields more) {
  FormFields fields{{"title", "Новая"}, {"url", url}, {"image", "/img/x.png"}, {"text", "<p>текст</p>"}};
  fields.insert(fields.end(), more.begin(), more.end());
  return fields;
}

class ArticleFormChoicesTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
  }
  void WithTables() {
    ASSERT_TRUE(database_->Exec(RepoFile("sql/article_source.sql")).has_value());
    ASSERT_TRUE(database_->Exec(RepoFile("sql/article_schedule.sql")).has_value());
  }
  // Everything an article save may write.
  std::string Stored() {
    return Scalar("SELECT CONCAT((SELECT COUNT(*) FROM article), '|', (SELECT COUNT(*) FROM tag), '|', "
                  "(SELECT COUNT(*) FROM article_tag))");
  }
};

// Each choice over HTTP, and the older form's plain post, saved as before.
// The blog's zone is Tokyo (UTC+9 all year), whatever the process's: "now"
// is dated by Tokyo's clock.
TEST_F(ArticleFormChoicesTest, EachPublishChoiceStoresItsStateAndDate) {
  WithTables();
  extra_config_.push_back("BLOG_TIME_ZONE=Asia/Tokyo");
  StartApp();
  const std::string today = Scalar("SELECT DATE(UTC_TIMESTAMP() + INTERVAL 9 HOUR)");
  struct Case {
    const char* name;
    FormFields posted;
    std::string stored;  // is_active|publish_time, or "now" for Tokyo's clock
    std::string scheduled = "0";
  };
  const Case cases[] = {
      {"now, date left empty", {{"publish_mode", "now"}, {"publish_time", ""}}, "1|now"},
      {"now, today as the form fills it in", {{"publish_mode", "now"}, {"publish_time", today}}, "1|now"},
      {"now, a past day, the old box unticked", {{"publish_mode", "now"}, {"publish_time", "2024-05-06"}},
       "1|2024-05-06 00:00:00"},
      {"draft, date left empty", {{"publish_mode", "draft"}, {"is_active", "on"}}, "0|now"},
      {"draft, a day to come", {{"publish_mode", "draft"}, {"publish_time", "2031-01-02"}}, "0|2031-01-02 00:00:00"},
      {"schedule",
       {{"publish_mode", "schedule"}, {"publish_time", "2031-03-01"}, {"publish_clock", "09:00"}, {"is_active", "on"}},
       "0|2031-03-01 09:00:00", "1"},
      {"plain post, published", {{"is_active", "on"}, {"publish_time", "2024-05-06"}}, "1|2024-05-06 00:00:00"},
      {"plain post, box unticked", {{"publish_time", "2024-05-06"}}, "0|2024-05-06 00:00:00"},
      {"plain post, a day to come", {{"is_active", "on"}, {"publish_time", "2031-01-02"}}, "1|2031-01-02 00:00:00"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = "choice-" + std::to_string(++n);
    testnet::Response saved = AdminPost("/admin/article/add", Fields(url, c.posted));
    ASSERT_EQ(saved.status, 302) << saved.body.substr(0, 2000);
    const std::string where = " FROM article WHERE url = '" + url + "'";
    if (c.stored.ends_with("|now")) {
      EXPECT_EQ(Scalar("SELECT is_active" + where), c.stored.substr(0, 1));
      const std::string off = Scalar("SELECT TIMESTAMPDIFF(SECOND, UTC_TIMESTAMP() + INTERVAL 9 HOUR, publish_time)" + where);
      EXPECT_LE(std::abs(std::stoi(off)), 5) << "dated by Tokyo's clock: " << Scalar("SELECT publish_time" + where);
    } else {
      EXPECT_EQ(Scalar("SELECT CONCAT(is_active, '|', publish_time)" + where), c.stored);
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM article_schedule s JOIN article a ON a.id = s.article_id WHERE a.url = '" +
                     url + "'"),
              c.scheduled);
  }

  // "now" with a day still to come is refused, beside the date, nothing stored.
  const std::string before = Stored();
  testnet::Response refused =
      AdminPost("/admin/article/add", Fields("future", {{"publish_mode", "now"}, {"publish_time", "2031-01-02"}}));
  EXPECT_EQ(refused.status, 200);
  EXPECT_TRUE(Has(refused, "<p class=\"field__error\" id=\"publish_time-error\">Дата публикации ещё не наступила: "
                           "выберите «Запланировать на…» или сегодняшнюю дату</p>"))
      << refused.body;
  EXPECT_TRUE(Has(refused, "name=\"publish_mode\" value=\"now\" checked>"));
  EXPECT_EQ(Stored(), before);

  // An edit with "now" and no date dates the article anew; "draft" unpublishes it.
  ASSERT_EQ(AdminPost("/admin/article/edit/1", Fields("first", {{"publish_mode", "draft"}, {"publish_time", "2021-03-05"}}))
                .status,
            302);
  EXPECT_EQ(Scalar("SELECT CONCAT(is_active, '|', publish_time) FROM article WHERE id = 1"), "0|2021-03-05 14:30:00");
  ASSERT_EQ(AdminPost("/admin/article/edit/1", Fields("first", {{"publish_mode", "now"}})).status, 302);
  EXPECT_EQ(Scalar("SELECT is_active FROM article WHERE id = 1"), "1");
  EXPECT_EQ(Scalar("SELECT ABS(TIMESTAMPDIFF(SECOND, UTC_TIMESTAMP() + INTERVAL 9 HOUR, publish_time)) <= 5 "
                   "FROM article WHERE id = 1"),
            "1");
  // Saved again with the day it now has, it keeps its time.
  ASSERT_TRUE(database_->Exec("UPDATE article SET publish_time = CONCAT(DATE(publish_time), ' 00:00:01') WHERE id = 1")
                  .has_value());
  ASSERT_EQ(AdminPost("/admin/article/edit/1", Fields("first", {{"publish_mode", "now"}, {"publish_time", today}}))
                .status,
            302);
  EXPECT_EQ(Scalar("SELECT publish_time FROM article WHERE id = 1"), today + " 00:00:01");
}

// The form's choice as the page offers it: a new article is published now,
// dated today on the blog's clock, in Markdown; a stored one shows its state.
TEST_F(ArticleFormChoicesTest, TheFormOffersOneChoiceAndSaysTheZone) {
  WithTables();
  extra_config_.push_back("BLOG_TIME_ZONE=Europe/Moscow");
  ASSERT_TRUE(database_->Exec("INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES "
                              "(2, 'hidden', '2022-04-01 10:00:00', 'Скрытая', '<p>x</p>', 0)")
                  .has_value());
  StartApp();
  testnet::Response add = AdminGet("/admin/article/add");
  ASSERT_EQ(add.status, 200);
  const std::string today = Scalar("SELECT DATE(UTC_TIMESTAMP() + INTERVAL 3 HOUR)");
  for (const std::string& control : {
           std::string("name=\"publish_mode\" value=\"draft\" >"), std::string("name=\"publish_mode\" value=\"now\" checked>"),
           std::string("name=\"publish_mode\" value=\"schedule\" >"), std::string("> Запланировать на…</label>"),
           "name=\"publish_time\" type=\"date\" value=\"" + today + "\"", std::string("name=\"new_tags\""),
           std::string("name=\"format\" value=\"markdown\" checked>"), std::string("data-format-hint>Markdown<"),
           std::string("ЧЧ:ММ по московскому времени (UTC+3)"), std::string("Даты и время — по московскому времени (UTC+3)"),
           std::string("data-zone=\"Europe/Moscow\" data-zone-offset=\"180\"")}) {
    EXPECT_TRUE(Has(add, control)) << control;
  }
  EXPECT_FALSE(Has(add, "name=\"is_active\"")) << "one choice, not a box beside it";
  EXPECT_TRUE(Has(AdminGet("/admin/article/edit/2"), "name=\"publish_mode\" value=\"draft\" checked>"));
  EXPECT_TRUE(Has(AdminGet("/admin/article/edit/1"), "name=\"publish_mode\" value=\"now\" checked>"));
}

// Without the additive tables a new article starts in HTML, and the choice
// has no schedule.
TEST_F(ArticleFormChoicesTest, WithoutTheTablesANewArticleIsHtmlAndCannotBeScheduled) {
  StartApp();
  testnet::Response add = AdminGet("/admin/article/add");
  ASSERT_EQ(add.status, 200);
  EXPECT_FALSE(Has(add, "name=\"format\""));
  EXPECT_TRUE(Has(add, "data-format-hint>HTML<"));
  EXPECT_TRUE(Has(add, "name=\"publish_mode\" value=\"now\" checked>"));
  EXPECT_FALSE(Has(add, "value=\"schedule\""));
}

// A new name and an existing one in another case: one new tag with a Latin
// URL, both linked, in the article's change.
TEST_F(ArticleFormChoicesTest, NewTagsAreMadeOrFoundAndLinked) {
  StartApp();
  ASSERT_EQ(AdminPost("/admin/article/add",
                      Fields("tagged", {{"publish_mode", "now"}, {"tag", "1"}, {"new_tags", " Горутины и C++ , алгоритмы,,GO"}}))
                .status,
            302);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(id, ':', url, ':', tag) ORDER BY id SEPARATOR ' ') FROM tag"),
            "1:go:Go 2:algo:Алгоритмы 3:gorutiny-i-c-plus-plus:Горутины и C++");
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(t.tag_id ORDER BY t.tag_id) FROM article_tag t JOIN article a ON a.id = "
                   "t.article_id WHERE a.url = 'tagged'"),
            "1,2,3");
  EXPECT_TRUE(Has(Page("/article/tagged"), "href=\"/tag/gorutiny-i-c-plus-plus\""));

  // An edit links a new tag beside its own and keeps the others.
  ASSERT_EQ(AdminPost("/admin/article/edit/1", Fields("first", {{"publish_mode", "now"}, {"tag", "2"},
                                                                  {"new_tags", "Каналы"}}))
                .status,
            302);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(t.tag ORDER BY t.id) FROM article_tag l JOIN tag t ON t.id = l.tag_id "
                   "WHERE l.article_id = 1"),
            "Алгоритмы,Каналы");

  // Saved and staying on the page, the new tag stands checked among the others.
  testnet::Response stayed = AdminPost(
      "/admin/article/edit/1",
      Fields("first", {{"publish_mode", "now"}, {"tag", "2"}, {"new_tags", "Каналы, Select"}, {"action", "apply"}}));
  ASSERT_EQ(stayed.status, 200);
  const std::string select_id = Scalar("SELECT id FROM tag WHERE tag = 'Select'");
  EXPECT_TRUE(Has(stayed, "name=\"tag\" value=\"" + select_id + "\" checked> Select</label>")) << stayed.body;
  EXPECT_TRUE(Has(stayed, "name=\"new_tags\" type=\"text\" value=\"\"")) << "the field is empty again";
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tag WHERE tag = 'Каналы'"), "1");
}

// The link insert refused by a trigger: neither the article nor its new tag
// is stored.
TEST_F(ArticleFormChoicesTest, ARefusedLinkStoresNeitherTheArticleNorItsNewTag) {
  StartApp();
  ASSERT_TRUE(database_->Exec("CREATE TRIGGER refuse BEFORE INSERT ON article_tag FOR EACH ROW "
                              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by trigger'")
                  .has_value());
  const std::string before = Stored();
  testnet::Response refused =
      AdminPost("/admin/article/add", Fields("linked", {{"publish_mode", "now"}, {"new_tags", "Каналы"}}));
  EXPECT_EQ(refused.status, 500);
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tag WHERE tag = 'Каналы'"), "0");

  ASSERT_TRUE(database_->Exec("DROP TRIGGER refuse").has_value());
  ASSERT_EQ(AdminPost("/admin/article/add", Fields("linked", {{"publish_mode", "now"}, {"new_tags", "Каналы"}})).status,
            302);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tag WHERE tag = 'Каналы'"), "1");
}

// Names the tag form would refuse are refused with its messages, beside the
// field, and nothing is stored.
TEST_F(ArticleFormChoicesTest, BadNewTagNamesGetTheTagFormsMessages) {
  ASSERT_TRUE(database_->Exec("INSERT INTO tag (id, url, tag) VALUES (3, 'kanaly', 'Другие каналы')").has_value());
  StartApp();
  struct Case {
    std::string names;
    std::string message;
  };
  const Case cases[] = {
      {"Rust, ***", "«***»: URL обязательное поле"},
      {std::string(256, 'x'), "«" + std::string(256, 'x') + "»: Тег должен содержать максимум 255 символов"},
      {"каналы", "«каналы»: Тег с данным URL уже существует"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string before = Stored();
    testnet::Response shown =
        AdminPost("/admin/article/add", Fields("bad-tags", {{"publish_mode", "now"}, {"new_tags", c.names}}));
    EXPECT_EQ(shown.status, 200);
    EXPECT_TRUE(Has(shown, "<p class=\"field__error\" id=\"new_tags-error\">" + c.message + "</p>")) << shown.body;
    EXPECT_TRUE(Has(shown, "aria-describedby=\"new_tags-error\""));
    EXPECT_EQ(Stored(), before);
  }
}

}  // namespace

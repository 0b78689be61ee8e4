// Administrative changes of the running blog are stored whole or not at all,
// one after another: refused half-way by the database, sent many times at
// once, made by several writers together, or cut by killed connections.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lib/sql/db.h"
#include "tests/app/admin_blog.h"

namespace {

using apptest::FormFields;
using apptest::Has;
using Clock = std::chrono::steady_clock;

constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'first', '2021-03-05 14:30:00', 'Первая', NULL, '<p>один</p>', NULL, NULL, NULL, 1),
 (2, 'second', '2022-01-09 08:00:00', 'Вторая', NULL, '<p>два</p>', NULL, NULL, NULL, 1);
INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go'), (2, 'php', 'PHP'), (3, 'db', 'Базы');
INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1), (1, 2);
)sql";

const context::Context& bg = context::Background();

FormFields ArticleFields(const std::string& url, const std::string& title, const std::vector<int>& tags) {
  FormFields fields = {{"title", title}, {"url", url}, {"image", "/img/x.png"}, {"text", "<p>текст</p>"}, {"is_active", "on"},
                       {"publish_time", "2021-03-05"}};
  for (int tag : tags) fields.emplace_back("tag", std::to_string(tag));
  return fields;
}

std::string Joined(const std::vector<int>& tags) {
  std::string out;
  for (int tag : tags) {
    if (!out.empty()) out += ',';
    out += std::to_string(tag);
  }
  return out;
}

size_t Occurrences(const std::string& text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class AdminChangesTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
    StartApp();
    // A client of its own that sits in another database, so that the blog's
    // connections are the only ones in this one.
    std::string source = database_->DataSource();
    source = source.substr(0, source.rfind('/') + 1) + "information_schema";
    auto observer = sql::Open(source);
    ASSERT_TRUE(observer) << observer.error().Message();
    observer_ = *observer;
  }

  // Everything the administration can change, as one text.
  std::string Stored() {
    return Scalar("SELECT CONCAT_WS(' / ', "
                  "(SELECT GROUP_CONCAT(id, ':', url, ':', title, ':', publish_time ORDER BY id) FROM article), "
                  "(SELECT GROUP_CONCAT(id, ':', url, ':', tag ORDER BY id) FROM tag), "
                  "(SELECT GROUP_CONCAT(article_id, '-', tag_id ORDER BY article_id, tag_id) FROM article_tag))");
  }

  // One value read through the observer, which many threads may use at once.
  std::string Observe(const std::string& query) {
    std::string value;
    bool valid = false;
    auto read = observer_->QueryRow(bg, query, {}, [&](const sql::Row& row) { return row.Scan({sql::Nullable(value, valid)}); });
    EXPECT_TRUE(read) << read.error().Message();
    return value;
  }
  std::string Table(const std::string& name) const { return "`" + database_->Name() + "`." + name; }

  std::shared_ptr<sql::DB> observer_;
};

// A trigger refuses one statement in the middle of a change: the change
// stores nothing, the public pages keep showing what the database holds,
// the author sees the error page; without the trigger the same post is saved.
TEST_F(AdminChangesTest, AChangeRefusedHalfWayStoresNothing) {
  struct Case {
    const char* name;
    const char* trigger;  // refuses the statement it is on
    std::string path;
    FormFields fields;
    std::string public_page;  // shows what the change changes
    std::string changed_text;
  };
  const Case cases[] = {
      {"edit, the link insert refused", "BEFORE INSERT ON article_tag", "/admin/article/edit/1",
       ArticleFields("first", "Правленая", {2, 3}), "/article/first", "Правленая"},
      {"edit, the link delete refused", "BEFORE DELETE ON article_tag", "/admin/article/edit/1",
       ArticleFields("first", "Правленая снова", {3}), "/article/first", "Правленая снова"},
      {"new article, the link insert refused", "BEFORE INSERT ON article_tag", "/admin/article/add",
       ArticleFields("third", "Третья", {1}), "/", "Третья"},
      {"new tag refused", "BEFORE INSERT ON tag", "/admin/tag/add", {{"tag", "Rust"}, {"url", "rust"}}, "/admin/tag",
       "Rust"},
      {"tag edit refused", "BEFORE UPDATE ON tag", "/admin/tag/edit/1", {{"tag", "Golang"}, {"url", "go"}},
       "/tag/go", "Golang"},
      {"tag delete refused", "BEFORE DELETE ON tag", "/admin/tag/delete/3", {}, "/admin/tag/delete/3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(database_->Exec(std::string("CREATE TRIGGER refuse ") + c.trigger +
                                " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by trigger'")
                    .has_value());
    const std::string before = Stored();
    if (!c.public_page.starts_with("/admin")) Page(c.public_page);  // cached now
    testnet::Response refused = AdminPost(c.path, c.fields);
    EXPECT_EQ(refused.status, 500);
    EXPECT_TRUE(Has(refused, "Внутренняя ошибка сервера")) << refused.body.substr(0, 300);
    EXPECT_EQ(Stored(), before);
    if (!c.changed_text.empty()) {
      testnet::Response shown = c.public_page.starts_with("/admin") ? AdminGet(c.public_page) : Page(c.public_page);
      EXPECT_FALSE(Has(shown, c.changed_text)) << "the page shows what the database does not hold";
    }

    ASSERT_TRUE(database_->Exec("DROP TRIGGER refuse").has_value());
    testnet::Response saved = AdminPost(c.path, c.fields);
    EXPECT_EQ(saved.status, 302) << saved.body.substr(0, 300);
    EXPECT_NE(Stored(), before);
    if (!c.changed_text.empty()) {
      testnet::Response shown = c.public_page.starts_with("/admin") ? AdminGet(c.public_page) : Page(c.public_page);
      EXPECT_TRUE(Has(shown, c.changed_text));
    }
  }
}

// The same new article or tag posted many times at once is stored once; every
// other post gets the form back with the taken-address message.
TEST_F(AdminChangesTest, IdenticalPostsSentTogetherStoreOneRecord) {
  constexpr int kPosts = 40;
  struct Case {
    const char* name;
    std::string path;
    FormFields fields;
    std::string count;
    const char* taken;
  };
  const Case cases[] = {
      {"article", "/admin/article/add", ArticleFields("twice", "Дважды", {1, 3}),
       "SELECT COUNT(*) FROM article WHERE url = 'twice'", "Статья с данным URL уже существует"},
      {"tag", "/admin/tag/add", {{"tag", "Дубль"}, {"url", "double"}}, "SELECT COUNT(*) FROM tag WHERE url = 'double'",
       "Тег с данным URL уже существует"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<testnet::Response> answers(kPosts);
    std::vector<std::thread> senders;
    for (int i = 0; i < kPosts; ++i) senders.emplace_back([&, i] { answers[i] = AdminPost(c.path, c.fields); });
    for (auto& sender : senders) sender.join();
    int saved = 0, refused = 0;
    for (const testnet::Response& answer : answers) {
      if (answer.status == 302) ++saved;
      if (answer.status == 200 && Has(answer, c.taken)) ++refused;
    }
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(refused, kPosts - 1);
    EXPECT_EQ(Scalar(c.count), "1");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM article_tag WHERE article_id = (SELECT id FROM article WHERE url = 'twice')"),
            "2");
}

// Writers change one article's tags while readers look at the links and at
// a tag page: no tag is ever linked twice, no page lists the article twice.
TEST_F(AdminChangesTest, WritersEditingTogetherNeverLinkATagTwice) {
  const char* configured = std::getenv("TEST_WRITERS_SECONDS");
  const auto duration = std::chrono::seconds(configured ? std::atoi(configured) : 8);
  const std::string card = "class=\"card__title\"><a href=\"/article/first\"";
  const std::string doubled =
      "SELECT COUNT(*) - COUNT(DISTINCT article_id, tag_id) FROM " + Table("article_tag");
  std::atomic<bool> done{false};
  std::atomic<int> saves{0}, failed_saves{0}, looks{0}, doubled_links{0}, doubled_cards{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w) {
    threads.emplace_back([&, w] {
      std::mt19937 random(w);
      while (!done) {
        std::vector<int> tags;
        for (int tag : {1, 2, 3}) {
          if (random() % 2) tags.push_back(tag);
        }
        testnet::Response answer = AdminPost("/admin/article/edit/1", ArticleFields("first", "Первая", tags));
        (answer.status == 302 ? saves : failed_saves)++;
      }
    });
  }
  for (int r = 0; r < 8; ++r) {
    threads.emplace_back([&, r] {
      while (!done) {
        ++looks;
        if (r % 2) {
          if (Observe(doubled) != "0") ++doubled_links;
        } else if (Occurrences(Page("/tag/go").body, card) > 1) {
          ++doubled_cards;
        }
      }
    });
  }
  std::this_thread::sleep_for(duration);
  done = true;
  for (auto& thread : threads) thread.join();
  std::printf("%lld s: %d saves, %d failed, %d looks\n", static_cast<long long>(duration.count()), saves.load(),
              failed_saves.load(), looks.load());
  EXPECT_GT(saves, 20);
  EXPECT_EQ(failed_saves, 0);
  EXPECT_EQ(doubled_links, 0) << "of " << looks << " looks";
  EXPECT_EQ(doubled_cards, 0) << "of " << looks << " looks";
}

// The blog's database connections are killed while saves run: each save is
// stored whole or not at all, and the public page always shows what the
// database holds once the save has answered.
TEST_F(AdminChangesTest, SavesCutByKilledConnectionsAreWholeOrNothing) {
  constexpr int kSaves = 300;
  const std::string listed = "SELECT GROUP_CONCAT(ID) FROM PROCESSLIST WHERE DB = '" + database_->Name() + "'";
  std::mt19937 random(7);
  int whole = 0, nothing = 0, stored_but_failed = 0, mixed = 0, stale = 0;
  std::string title = "Первая", tags = "1,2";
  for (int i = 0; i < kSaves; ++i) {
    std::vector<int> posted;
    for (int tag : {1, 2, 3}) {
      if (random() % 2) posted.push_back(tag);
    }
    const std::string new_title = "Правка " + std::to_string(i);
    const auto delay = std::chrono::microseconds(random() % 6000);
    std::thread killer([&] {
      std::this_thread::sleep_for(delay);
      std::string ids = Observe(listed);
      for (size_t at = 0; at < ids.size();) {
        size_t comma = ids.find(',', at);
        std::string id = ids.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        (void)observer_->Exec(bg, "KILL CONNECTION " + std::to_string(std::stoll(id)));
        at = comma == std::string::npos ? ids.size() : comma + 1;
      }
    });
    testnet::Response answer = AdminPost("/admin/article/edit/1", ArticleFields("first", new_title, posted));
    killer.join();
    const std::string now_title = Observe("SELECT title FROM " + Table("article") + " WHERE id = 1");
    const std::string now_tags = Observe("SELECT COALESCE(GROUP_CONCAT(tag_id ORDER BY tag_id), '') FROM " +
                                         Table("article_tag") + " WHERE article_id = 1");
    const bool is_new = now_title == new_title && now_tags == Joined(posted);
    const bool is_old = now_title == title && now_tags == tags;
    if (answer.status == 302) {
      is_new ? ++whole : ++mixed;
    } else if (is_old) {
      ++nothing;
    } else if (is_new) {
      ++stored_but_failed;
    } else {
      ++mixed;
    }
    title = now_title;
    tags = now_tags;
    // Killed connections may fail a page build too; it is tried again.
    testnet::Response page;
    for (int attempt = 0; attempt < 5 && page.status != 200; ++attempt) page = Page("/article/first");
    if (!Has(page, ">" + title + "<")) ++stale;
  }
  EXPECT_EQ(mixed, 0);
  // A save whose COMMIT lost its answer is looked up, and answered as saved
  // when it landed.
  EXPECT_EQ(stored_but_failed, 0);
  EXPECT_EQ(stale, 0);
  EXPECT_GT(whole, 0);
  EXPECT_GT(nothing, 0);
  std::cout << "saves: " << whole << " stored whole, " << nothing << " stored nothing, " << stored_but_failed
            << " stored but answered with an error, " << mixed << " half stored, " << stale << " stale pages\n";
}

}  // namespace

// The test database stopped for the life of the object, started again after
// ($TEST_DB_CTL of scripts/test; the test takes every slot of the server, see
// its CMakeLists.txt).
class StoppedDatabase {
 public:
  StoppedDatabase() { Run("stop"); }
  ~StoppedDatabase() { Run("start"); }
  StoppedDatabase(const StoppedDatabase&) = delete;
  StoppedDatabase& operator=(const StoppedDatabase&) = delete;

 private:
  static void Run(const char* command) {
    const char* ctl = std::getenv("TEST_DB_CTL");
    const char* datadir = std::getenv("TEST_DB_DATADIR");
    ASSERT_TRUE(ctl && datadir) << "TEST_DB_CTL and TEST_DB_DATADIR are set by scripts/test";
    const std::string line = std::string("'") + ctl + "' " + command + " '" + datadir + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }
};

// A failure inside the administration answers with its own page: in the
// administration's layout, saying what went wrong, that the typed text is
// kept in the browser, and leading back to try again. The public pages keep
// their own failure page.
TEST_F(AdminChangesTest, FailuresInTheAdministrationKeepItsLayout) {
  auto expect_admin_failure = [](const testnet::Response& page, const std::string& retry) {
    EXPECT_EQ(page.status, 500);
    EXPECT_TRUE(Has(page, "aria-label=\"Разделы управления\"")) << page.body.substr(0, 400);
    EXPECT_TRUE(Has(page, "Внутренняя ошибка сервера"));
    EXPECT_TRUE(Has(page, "база данных недоступна или занята другим сохранением"));
    EXPECT_TRUE(Has(page, "сохранён в этом браузере"));
    EXPECT_TRUE(Has(page, "<a class=\"button\" href=\"" + retry + "\">Попробовать снова</a>")) << page.body;
    EXPECT_FALSE(Has(page, "идем исправлять"));
    EXPECT_FALSE(Has(page, "На главную"));
  };

  // Another writer holds the change lock past the blog's wait for it.
  ASSERT_TRUE(database_->Scalar("SELECT GET_LOCK('blog-admin-change', 0)").has_value());
  const std::string before = Stored();
  expect_admin_failure(AdminPost("/admin/tag/add", {{"tag", "Rust"}, {"url", "rust"}}), "/admin/tag/add");
  EXPECT_TRUE(database_->Scalar("SELECT RELEASE_LOCK('blog-admin-change')").has_value());
  EXPECT_EQ(Stored(), before);

  {
    StoppedDatabase stopped;
    SCOPED_TRACE("the database is down");
    // After a post the way back is the form's own page, where the kept text
    // is offered; a read is tried again as it was asked, query and all.
    expect_admin_failure(AdminPost("/admin/article/edit/1", ArticleFields("first", "Правленая", {1})),
                         "/admin/article/edit/1");
    expect_admin_failure(AdminGet("/Admin/tag/edit/2?from=list"), "/Admin/tag/edit/2?from=list");
    expect_admin_failure(AdminGet("/admin"), "/admin");

    testnet::Response front = Page("/tag/go");
    EXPECT_EQ(front.status, 500);
    EXPECT_TRUE(Has(front, "Внутренняя ошибка сервера, идем исправлять..."));
    EXPECT_TRUE(Has(front, "На главную"));
    EXPECT_FALSE(Has(front, "Разделы управления"));
  }
  testnet::Response back = AdminGet("/admin");
  EXPECT_EQ(back.status, 200);
}

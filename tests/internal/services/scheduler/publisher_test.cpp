// The publisher in the test's own process, over a test database with the
// schedule table, on a clock the test moves ahead: it keeps to its clock,
// and reads the schedule again only when the page cache is emptied.
#include "internal/services/scheduler/publisher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "lib/encoding/base64.h"
#include "tests/internal/services/handler/in_process_blog.h"
#include "tests/support/clock/moved_clock.h"
#include "tests/support/net/http_client.h"

namespace {

namespace fs = std::filesystem;
using handler_test::InProcessBlog;
using std::chrono::milliseconds;

constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES
 (1, 'first', '2021-03-05 14:30:00', 'Первая', '<p>один</p>', 1),
 (7, 'later', '2031-03-01 09:00:00', 'Позже', '<p>потом</p>', 0),
 (8, 'even-later', '2031-03-01 10:00:00', 'Ещё позже', '<p>потом</p>', 0);
)sql";

class PublisherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("TEST_REPO_ROOT");
    ASSERT_NE(root, nullptr) << "TEST_REPO_ROOT is unset: run the suite through scripts/test";
    previous_ = fs::current_path();
    fs::current_path(fs::path(root) / "cmd" / "app");  // where the templates resolve
    std::ifstream in(fs::path(root) / "sql" / "article_schedule.sql");
    std::stringstream table;
    table << in.rdbuf();
    auto database = testdb::Database::Create();
    ASSERT_TRUE(database) << database.error().Message();
    database_ = std::move(*database);
    ASSERT_TRUE(database_->Exec(table.str()));
    ASSERT_TRUE(database_->Exec(kSeed));
  }
  void TearDown() override {
    publisher_.reset();
    blog_.reset();
    if (!previous_.empty()) fs::current_path(previous_);
  }

  void Start(const std::vector<std::pair<std::string, std::string>>& settings = {}) {
    auto blog = InProcessBlog::Start(*database_, interfaces::SystemTime, cache::kDefaultMaxBytes, true, settings);
    ASSERT_TRUE(blog) << blog.error().Message();
    blog_ = std::move(*blog);
    // Started once its first read of the schedule ran: nothing else of the
    // blog runs prepared statements meanwhile.
    auto before = database_->StatusCounter("Com_stmt_execute");
    ASSERT_TRUE(before);
    publisher_ = scheduler::Init(*blog_, clock_.Clock());
    ASSERT_NE(publisher_, nullptr) << "the schedule table is there";
    const auto start = std::chrono::steady_clock::now();
    while (*database_->StatusCounter("Com_stmt_execute") == *before) {
      ASSERT_LT(std::chrono::steady_clock::now() - start, milliseconds(3000)) << "the schedule was never read";
      std::this_thread::sleep_for(milliseconds(5));
    }
  }

  bool Published() {
    auto active = database_->Scalar("SELECT is_active FROM article WHERE id = 7");
    return active && *active && **active == "1";
  }
  // Whether `holds` holds within `limit`.
  template <class F>
  static bool Within(milliseconds limit, F&& holds) {
    const auto start = std::chrono::steady_clock::now();
    while (!holds()) {
      if (std::chrono::steady_clock::now() - start > limit) return false;
      std::this_thread::sleep_for(milliseconds(20));
    }
    return true;
  }
  testnet::Response AdminGet(const std::string& path) {
    const std::string credentials = std::string(InProcessBlog::kAdminUser) + ":" + InProcessBlog::kAdminPassword;
    return testnet::Get(blog_->Port(), path, {"Authorization: Basic " + encoding::Base64Encode(credentials)});
  }
  bool OnMainPage() { return testnet::Get(blog_->Port(), "/").body.find("/article/later") != std::string::npos; }

  fs::path previous_;
  testclock::MovedClock<std::chrono::system_clock> clock_;
  std::unique_ptr<testdb::Database> database_;
  std::unique_ptr<InProcessBlog> blog_;
  std::unique_ptr<scheduler::Publisher> publisher_;
};

TEST_F(PublisherTest, PublishesWhenItsClockReachesTheMomentAndNotBefore) {
  ASSERT_TRUE(database_->Exec("INSERT INTO article_schedule (article_id, publish_at) "
                              "VALUES (7, NOW() + INTERVAL 2 HOUR), (8, NOW() + INTERVAL 3 HOUR)"));
  Start();
  ASSERT_FALSE(OnMainPage());  // the main page is cached now
  std::this_thread::sleep_for(milliseconds(1200));
  EXPECT_FALSE(Published());
  clock_.MoveAhead(std::chrono::hours(2) - std::chrono::seconds(5));
  std::this_thread::sleep_for(milliseconds(1200));
  EXPECT_FALSE(Published()) << "published five seconds early";

  clock_.MoveAhead(std::chrono::seconds(6));
  ASSERT_TRUE(Within(milliseconds(2000), [&] { return Published(); }));
  // The later one waits for its own moment.
  std::this_thread::sleep_for(milliseconds(1200));
  EXPECT_EQ(database_->Scalar("SELECT CONCAT(is_active, '|', (SELECT GROUP_CONCAT(article_id) FROM article_schedule)) "
                              "FROM article WHERE id = 8")
                ->value_or(""),
            "0|8");
  // The cache is emptied once the change has committed, a moment after.
  EXPECT_TRUE(Within(milliseconds(500), [&] { return OnMainPage(); })) << "the publishing emptied the page cache";
}

// A moment set behind the blog's back is not seen until the page cache is
// emptied, as every change and, with CACHE_SYNC, another process's change
// empty it.
TEST_F(PublisherTest, ReadsTheScheduleAgainWhenThePageCacheIsEmptied) {
  Start();
  ASSERT_TRUE(database_->Exec("INSERT INTO article_schedule (article_id, publish_at) "
                              "VALUES (7, NOW() - INTERVAL 1 SECOND)"));
  std::this_thread::sleep_for(milliseconds(1500));
  EXPECT_FALSE(Published()) << "the schedule was read again without a change";
  blog_->GetCacheService().FlushAll();
  EXPECT_TRUE(Within(milliseconds(2000), [&] { return Published(); }));
}

// The process's own zone (here UTC) and the database's clock play no part:
// a moment of 09:00 in a blog set to Moscow comes at 06:00 UTC, and the
// form and the list say which 09:00 it is.
TEST_F(PublisherTest, AMomentComesByTheBlogsZoneAndIsSaidInIt) {
  const char* previous_tz = std::getenv("TZ");
  const std::string kept = previous_tz ? previous_tz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  using namespace std::chrono;
  const auto utc_6am = sys_days(year(2031) / 3 / 1) + hours(6);
  ASSERT_TRUE(database_->Exec("INSERT INTO article_schedule (article_id, publish_at) VALUES (7, '2031-03-01 09:00:00'), "
                              "(8, '2031-03-01 10:00:00')"));
  clock_.MoveTo(utc_6am - seconds(3));
  Start({{"BLOG_TIME_ZONE", "Europe/Moscow"}});

  testnet::Response list = AdminGet("/admin");
  EXPECT_NE(list.body.find("Запланирована на 1 марта 2031, 09:00 по московскому времени (UTC+3)"), std::string::npos)
      << list.body;
  EXPECT_NE(list.body.find("data-zone=\"Europe/Moscow\""), std::string::npos);
  testnet::Response form = AdminGet("/admin/article/edit/7");
  EXPECT_NE(form.body.find("name=\"publish_clock\" type=\"time\" value=\"09:00\""), std::string::npos) << form.body;
  EXPECT_NE(form.body.find("ЧЧ:ММ по московскому времени (UTC+3)"), std::string::npos);
  EXPECT_NE(form.body.find("name=\"publish_mode\" value=\"schedule\" checked>"), std::string::npos);

  std::this_thread::sleep_for(milliseconds(1200));
  EXPECT_FALSE(Published()) << "published before 09:00 in Moscow";
  clock_.MoveTo(utc_6am);
  EXPECT_TRUE(Within(milliseconds(2500), [&] { return Published(); })) << "not published at 09:00 in Moscow";
  std::this_thread::sleep_for(milliseconds(1200));
  EXPECT_EQ(database_->Scalar("SELECT is_active FROM article WHERE id = 8")->value_or(""), "0")
      << "the one due at 10:00 in Moscow waits";

  if (previous_tz) {
    setenv("TZ", kept.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace

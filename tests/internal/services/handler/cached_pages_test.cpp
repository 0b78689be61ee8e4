// Every cached page over real HTTP, from a blog in this process over a test
// database: a page sent from its kept rendering is byte for byte the page a
// render gives, the year it prints turns at midnight with no change to the
// data, and a change that has answered is seen by every request after it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "internal/interfaces/cache.h"
#include "tests/internal/services/handler/in_process_blog.h"
#include "tests/support/clock/local_time.h"
#include "tests/support/net/http_client.h"

namespace {

namespace fs = std::filesystem;

// Three published articles and a draft; php on a3 and a1, go on a2.
constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'a1', '2020-12-31 23:59:59', 'Первая статья', NULL, '<p>один</p>', 'превью один', NULL, NULL, 1),
 (2, 'a2', '2021-03-05 14:07:09', 'Вторая статья', '/img/a2.svg', '<p>два</p><pre><code class="language-go">x := 1</code></pre>', 'превью два', 'k2', 'описание два', 1),
 (3, 'a3', '2021-06-15 00:00:00', 'Третья статья', NULL, '<p>три</p>', NULL, NULL, NULL, 1),
 (6, 'draft', '2024-01-01 00:00:00', 'Черновик', NULL, '<p>скрыто</p>', 'превью черновика', NULL, NULL, 0);
INSERT INTO tag (id, url, tag) VALUES (1, 'php', 'PHP'), (2, 'go', 'Go');
INSERT INTO article_tag (article_id, tag_id) VALUES (3, 1), (1, 1), (2, 2), (6, 1);
)sql";

// One address of each cached kind, and a second spelling of two of them.
const std::vector<std::string> kCachedPages = {"/",           "/tag/php",  "/tag/PHP",     "/article/a2",
                                               "/article/A2", "/feed.xml", "/sitemap.xml", "/tag/php/feed.xml"};
const std::vector<std::string> kHtmlPages = {"/", "/tag/php", "/article/a2"};

using testclock::LocalTime;

// Everything the server sent but the Date header, which tells the second.
std::string WithoutDate(const testnet::Response& response) {
  std::string raw = response.raw;
  std::size_t date = raw.find("\r\nDate: ");
  if (date != std::string::npos) raw.erase(date, raw.find("\r\n", date + 2) - date);
  return raw;
}

bool Has(const testnet::Response& page, std::string_view text) { return page.body.find(text) != std::string::npos; }

// Two blogs over one seeded database and one clock the test sets: `cached_`
// as the server runs, and `fresh_`, whose cache keeps nothing, so that each
// of its answers is a page built and rendered for that request.
class CachedPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("TEST_REPO_ROOT");
    ASSERT_NE(root, nullptr) << "TEST_REPO_ROOT is unset: run the suite through scripts/test";
    previous_ = fs::current_path();
    fs::current_path(fs::path(root) / "cmd" / "app");  // where the templates resolve

    auto database = testdb::Database::Create();
    ASSERT_TRUE(database.has_value()) << database.error().Message();
    database_ = std::move(*database);
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
    // Before the servers start: mktime reads the zone's settings again,
    // under a lock of the C library's that ThreadSanitizer cannot see.
    last_second_ = LocalTime(2030, 12, 31, 23, 59, 59);
    new_year_ = LocalTime(2031, 1, 1, 0, 0, 0);
    now_ = LocalTime(2030, 6, 15, 12, 0, 0);
    interfaces::Clock clock = [this] { return now_.load(); };
    auto cached = handler_test::InProcessBlog::Start(*database_, clock);
    ASSERT_TRUE(cached.has_value()) << cached.error().Message();
    cached_ = std::move(*cached);
    auto fresh = handler_test::InProcessBlog::Start(*database_, clock, 0);
    ASSERT_TRUE(fresh.has_value()) << fresh.error().Message();
    fresh_ = std::move(*fresh);
  }

  void TearDown() override {
    cached_.reset();
    fresh_.reset();
    if (!previous_.empty()) fs::current_path(previous_);
  }

  // The answer to `path` and the statements the database ran for it.
  std::pair<testnet::Response, int64_t> Cached(const std::string& path) {
    auto before = database_->StatusCounter("Com_stmt_execute");
    testnet::Response page = testnet::Get(cached_->Port(), path);
    auto after = database_->StatusCounter("Com_stmt_execute");
    EXPECT_TRUE(before.has_value() && after.has_value());
    return {page, *after - *before};
  }
  testnet::Response Fresh(const std::string& path) { return testnet::Get(fresh_->Port(), path); }

  std::time_t last_second_ = 0;  // of 2030
  std::time_t new_year_ = 0;     // 2031
  std::atomic<std::time_t> now_{0};
  std::unique_ptr<testdb::Database> database_;
  std::unique_ptr<handler_test::InProcessBlog> cached_;
  std::unique_ptr<handler_test::InProcessBlog> fresh_;
  fs::path previous_;
};

TEST_F(CachedPagesTest, AMissAHitAndARequestAfterAFlushSendTheBytesOfAFreshRender) {
  for (const std::string& path : kCachedPages) {
    SCOPED_TRACE(path);
    auto [miss, miss_statements] = Cached(path);
    auto [hit, hit_statements] = Cached(path);
    cached_->GetCacheService().FlushAll();
    auto [rebuilt, rebuilt_statements] = Cached(path);
    testnet::Response fresh = Fresh(path);

    ASSERT_EQ(fresh.status, 200) << fresh.body;
    EXPECT_GT(fresh.body.size(), 200u);
    EXPECT_GT(miss_statements, 0) << "the first request did not read the database";
    EXPECT_EQ(hit_statements, 0) << "the second request was not a hit";
    EXPECT_GT(rebuilt_statements, 0) << "the flush left the page cached";
    EXPECT_EQ(WithoutDate(miss), WithoutDate(fresh));
    EXPECT_EQ(WithoutDate(hit), WithoutDate(fresh));
    EXPECT_EQ(WithoutDate(rebuilt), WithoutDate(fresh));
    // HEAD of a kept page: the same head, no body.
    testnet::Connection connection(cached_->Port());
    connection.SendRaw("HEAD " + path + " HTTP/1.1\r\nHost: blog.test\r\n\r\n");
    testnet::Response head = connection.Read(true);
    EXPECT_EQ(head.Header("Content-Length"), std::to_string(fresh.body.size()));
    EXPECT_EQ(head.Header("Content-Type"), fresh.Header("Content-Type"));
  }
}

TEST_F(CachedPagesTest, TheYearOnAKeptPageTurnsAtMidnightWithoutAFlush) {
  now_ = last_second_;
  for (const std::string& path : kHtmlPages) {
    SCOPED_TRACE(path);
    auto [miss, miss_statements] = Cached(path);
    auto [hit, hit_statements] = Cached(path);
    EXPECT_TRUE(Has(miss, "© 2030 "));
    EXPECT_TRUE(Has(hit, "© 2030 "));
    EXPECT_EQ(hit_statements, 0);
  }
  now_ = new_year_;
  for (const std::string& path : kHtmlPages) {
    SCOPED_TRACE(path);
    for (int request = 0; request < 2; ++request) {  // rendered from the kept data, then sent as kept
      auto [page, statements] = Cached(path);
      EXPECT_TRUE(Has(page, "© 2031 ")) << request;
      EXPECT_FALSE(Has(page, "© 2030")) << request;
      EXPECT_EQ(statements, 0) << request << ": the data was built again";
      EXPECT_EQ(WithoutDate(page), WithoutDate(Fresh(path))) << request;
    }
  }
}

// One writer renames an article again and again, each time storing the new
// title and then emptying the cache, as the administration does; readers on
// keep-alive connections ask for the pages that show the title meanwhile.
TEST_F(CachedPagesTest, NoRequestAfterAnAnsweredChangeIsSentAnOlderPage) {
  constexpr int kChanges = 40;
  constexpr int kReaders = 4;
  const std::vector<std::string> paths = {"/article/a2", "/", "/feed.xml", "/tag/go"};
  std::atomic<int> answered{0};  // the newest change whose flush has returned
  std::atomic<bool> done{false};
  std::atomic<int> requests{0};
  std::atomic<int> stale{0};
  std::atomic<int> unreadable{0};

  auto version_of = [](const testnet::Response& page) {
    constexpr std::string_view kMark = "Версия ";
    std::size_t at = page.body.find(kMark);
    if (page.status != 200 || at == std::string::npos) return -1;
    return std::atoi(page.body.c_str() + at + kMark.size());
  };
  ASSERT_TRUE(database_->Exec("UPDATE article SET title = 'Версия 0' WHERE id = 2").has_value());
  cached_->GetCacheService().FlushAll();

  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      testnet::Connection connection(cached_->Port());
      for (std::size_t n = r; !done.load(); ++n) {
        int floor = answered.load();  // the request starts
        connection.SendRaw("GET " + paths[n % paths.size()] + " HTTP/1.1\r\nHost: blog.test\r\n\r\n");
        int version = version_of(connection.Read());
        requests.fetch_add(1);
        if (version < 0) {
          unreadable.fetch_add(1);
        } else if (version < floor) {
          stale.fetch_add(1);
        }
      }
    });
  }
  for (int version = 1; version <= kChanges; ++version) {
    std::string rename = "UPDATE article SET title = 'Версия " + std::to_string(version) + "' WHERE id = 2";
    ASSERT_TRUE(database_->Exec(rename).has_value());
    cached_->GetCacheService().FlushAll();
    answered.store(version);
    // Let the readers build, keep and be sent this version a few times.
    for (int seen = requests.load(); requests.load() < seen + 3 * kReaders;) std::this_thread::yield();
  }
  done.store(true);
  for (auto& reader : readers) reader.join();

  EXPECT_EQ(stale.load(), 0);
  EXPECT_EQ(unreadable.load(), 0);
  EXPECT_GT(requests.load(), kChanges * kReaders);
}

}  // namespace

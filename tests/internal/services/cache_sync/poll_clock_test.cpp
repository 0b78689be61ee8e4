// The cache-sync poll over a test database, on a clock the test sets: it
// reads the generation only when its clock has gone a period on, so another
// process's change empties this one's cache when the clock says so, and a
// clock that stands still sends no statement at all.
#include "internal/services/cache_sync/cache_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "internal/services/cache/cache.h"
#include "internal/services/db/db.h"
#include "tests/support/db/database.h"
#include "tests/support/env/settings.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kPeriod{200};
// Long enough for the poll to look at its clock at least once more.
constexpr milliseconds kPollLooks = kPeriod + milliseconds(300);

class PollClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("TEST_REPO_ROOT");
    ASSERT_NE(root, nullptr) << "TEST_REPO_ROOT is unset: run the suite through scripts/test";
    std::ifstream in(std::filesystem::path(root) / "sql" / "cache_sync.sql");
    std::stringstream table;
    table << in.rdbuf();
    auto database = testdb::Database::Create();
    ASSERT_TRUE(database) << database.error().Message();
    database_ = std::move(*database);
    ASSERT_TRUE(database_->Exec(table.str()));
    const testdb::Server server = database_->Owner();
    auto env = testenv::Settings()
                   .Set("DB_HOST", server.host)
                   .Set("DB_PORT", server.port)
                   .Set("DB_USER", server.user)
                   .Set("DB_PASSWORD", server.password)
                   .Set("DB_NAME", database_->Name())
                   .Read();
    auto db = db::Init(*env);
    ASSERT_TRUE(db) << db.error().Message();
    db_ = std::move(*db);
    cache_ = cache::Init();
  }

  // Another process's change.
  void BumpElsewhere() { ASSERT_TRUE(database_->Exec("UPDATE cache_generation SET generation = generation + 1")); }
  uint64_t Flushes() const { return cache_->Get({}).generation; }

  std::atomic<int64_t> now_ms_{0};  // the poll's clock, set by the test
  std::unique_ptr<testdb::Database> database_;
  std::shared_ptr<sql::DB> db_;
  std::unique_ptr<interfaces::ICache> cache_;
};

TEST_F(PollClockTest, ReadsTheGenerationOnlyWhenItsClockHasGoneAPeriodOn) {
  auto sync = cache_sync::Init(db_, *cache_, true, kPeriod,
                               [this] { return Clock::time_point(milliseconds(now_ms_.load())); });
  BumpElsewhere();
  auto before = database_->StatusCounter("Questions");
  std::this_thread::sleep_for(2 * kPollLooks);
  auto after = database_->StatusCounter("Questions");
  ASSERT_TRUE(before && after);
  EXPECT_EQ(*after - *before, 0) << "the poll read while its clock stood still";
  EXPECT_EQ(Flushes(), 0u);

  now_ms_ += (kPeriod - milliseconds(100)).count();
  std::this_thread::sleep_for(kPollLooks);
  EXPECT_EQ(Flushes(), 0u) << "the poll read before its period was over";

  now_ms_ += milliseconds(100).count();
  const auto moved = Clock::now();
  while (Flushes() == 0 && Clock::now() - moved < 3 * kPollLooks) std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(Flushes(), 1u) << "the change elsewhere emptied the cache once the period was over";
  // Unchanged since: the next period's one read empties nothing.
  before = database_->StatusCounter("Questions");
  now_ms_ += kPeriod.count();
  std::this_thread::sleep_for(kPollLooks);
  after = database_->StatusCounter("Questions");
  ASSERT_TRUE(before && after);
  EXPECT_EQ(*after - *before, 1);
  EXPECT_EQ(Flushes(), 1u);
}

}  // namespace

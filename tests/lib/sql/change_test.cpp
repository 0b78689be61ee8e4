// Changes made as one transaction under a named lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/lib/sql/db_fixture.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

const context::Context& bg = context::Background();
constexpr std::string_view kLock = "test-change";

int64_t Count(sql::DB& db, const context::Context& ctx, std::string_view query = "SELECT COUNT(*) FROM t") {
  int64_t n = -1;
  auto read = db.QueryRow(ctx, query, {}, [&](const sql::Row& row) { return row.Scan({n}); });
  EXPECT_TRUE(read) << read.error().Message();
  return n;
}

class SqlChangeTest : public SqlDBTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SqlDBTest::SetUp());
    Exec("CREATE TABLE t (k INT NOT NULL) ENGINE=InnoDB");
  }
};

TEST_F(SqlChangeTest, ACommittedChangeIsSeenByOthersOnlyWhenWhole) {
  int64_t seen_inside = -1, seen_outside = -1, own_connection = 0, other_connection = 0;
  sql::ChangeEnd end = db_->Change(bg, kLock, [&](const context::Context& tx) -> errors::Result<bool> {
    for (int k : {1, 2}) {
      if (auto put = db_->Exec(tx, "INSERT INTO t (k) VALUES (?)", {sql::Int(k)}); !put) return errors::Fail(put.error());
    }
    seen_inside = Count(*db_, tx);
    seen_outside = Count(*db_, bg);
    own_connection = Count(*db_, tx, "SELECT CONNECTION_ID()");
    other_connection = Count(*db_, bg, "SELECT CONNECTION_ID()");
    return true;
  });
  ASSERT_TRUE(end.committed) << end.committed.error().Message();
  EXPECT_TRUE(*end.committed);
  EXPECT_FALSE(end.maybe_committed);
  EXPECT_EQ(seen_inside, 2);
  EXPECT_EQ(seen_outside, 0);
  EXPECT_NE(own_connection, other_connection);
  EXPECT_EQ(Count(*db_, bg), 2);
}

// However a change ends without committing, nothing of it stays, its lock is
// free again and the pool goes on working.
TEST_F(SqlChangeTest, AChangeThatDoesNotCommitLeavesNothing) {
  struct Case {
    const char* name;
    std::function<errors::Result<bool>(const context::Context&)> after_insert;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"chooses not to commit", [](const context::Context&) -> errors::Result<bool> { return false; }, false},
      {"a statement fails",
       [&](const context::Context& tx) -> errors::Result<bool> {
         if (auto bad = db_->Exec(tx, "INSERT INTO t (k) VALUES (NULL)"); !bad) return errors::Fail(bad.error());
         return true;
       },
       true},
      {"an exception leaves it", [](const context::Context&) -> errors::Result<bool> { throw std::runtime_error("x"); },
       true},
      {"its connection is killed",
       [&](const context::Context& tx) -> errors::Result<bool> {
         const int64_t id = Count(*db_, tx, "SELECT CONNECTION_ID()");
         EXPECT_TRUE(database_->Exec("KILL CONNECTION " + std::to_string(id)));
         return true;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sql::ChangeEnd end;
    try {
      end = db_->Change(bg, kLock, [&](const context::Context& tx) -> errors::Result<bool> {
        if (auto put = db_->Exec(tx, "INSERT INTO t (k) VALUES (7)"); !put) return errors::Fail(put.error());
        return c.after_insert(tx);
      });
    } catch (const std::runtime_error&) {
      end.committed = errors::Fail(errors::New("thrown"));
    }
    EXPECT_EQ(!end.committed.has_value(), c.fails);
    if (end.committed) {
      EXPECT_FALSE(*end.committed);
    }
    EXPECT_FALSE(end.maybe_committed);
    EXPECT_EQ(Count(*db_, bg), 0);
    EXPECT_EQ(Count(*db_, bg, "SELECT IS_FREE_LOCK('test-change')"), 1);
  }
}

// Changes under one lock run one after another, also from two handles of
// the same database, as two processes would be.
TEST_F(SqlChangeTest, ChangesUnderOneLockNeverInterleave) {
  auto second = sql::Open(database_->DataSource());
  ASSERT_TRUE(second);
  Exec("INSERT INTO t (k) VALUES (0)");
  constexpr int kWriters = 6, kRounds = 5;
  std::atomic<int> inside{0}, overlaps{0}, failures{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    sql::DB& db = w % 2 ? **second : *db_;
    writers.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        sql::ChangeEnd end = db.Change(bg, kLock, [&](const context::Context& tx) -> errors::Result<bool> {
          if (inside.fetch_add(1) != 0) ++overlaps;
          // Read, wait, write what was read plus one: a lost update shows
          // as a final count below the number of changes.
          const int64_t k = Count(db, tx, "SELECT k FROM t");
          std::this_thread::sleep_for(milliseconds(5));
          auto put = db.Exec(tx, "UPDATE t SET k = ?", {sql::Int(k + 1)});
          inside.fetch_sub(1);
          if (!put) return errors::Fail(put.error());
          return true;
        });
        if (!end.committed) ++failures;
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(Count(*db_, bg, "SELECT k FROM t"), kWriters * kRounds);
}

}  // namespace

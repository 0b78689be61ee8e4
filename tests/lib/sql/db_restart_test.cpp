#include <gtest/gtest.h>

#include "tests/lib/sql/db_fixture.h"
#include "tests/support/db/server.h"

// Idle connections that died with the server in a restart, while no call
// was made.
namespace {

const context::Context& bg = context::Background();

errors::Result<int64_t> One(sql::DB& db) {
  int64_t v = 0;
  auto read = db.QueryRow(bg, "SELECT 1", {}, [&](const sql::Row& row) { return row.Scan({v}); });
  if (!read) return errors::Fail(read.error());
  return v;
}

using SqlRestartTest = SqlDBTest;

TEST_F(SqlRestartTest, StatementsTheDeadConnectionHadPreparedRunOnceOnAFreshOne) {
  Exec("CREATE TABLE t (k INT)");
  const std::string insert = "INSERT INTO t (k) VALUES (?)";
  ASSERT_TRUE(db_->Exec(bg, insert, {sql::Int(1)}));
  ASSERT_TRUE(One(*db_));
  auto restarted = testdb::RestartServer();
  ASSERT_TRUE(restarted) << restarted.error().Message();

  auto inserted = db_->Exec(bg, insert, {sql::Int(2)});
  ASSERT_TRUE(inserted) << inserted.error().Message();
  auto read = One(*db_);
  ASSERT_TRUE(read) << read.error().Message();
  EXPECT_EQ(*read, 1);
  auto rows = database_->Query("SELECT k FROM t ORDER BY k");
  ASSERT_TRUE(rows) << rows.error().Message();
  EXPECT_EQ(*rows, (testdb::Rows{{"1"}, {"2"}}));
}

TEST_F(SqlRestartTest, NoIdleConnectionThatDiedWithTheServerIsHandedOut) {
  // A read inside a read holds two connections at once, leaving two idle.
  const auto nested = [&] {
    return db_->Query(bg, "SELECT 1", {}, [&](const sql::Row&) -> errors::Result<> {
      auto inner = One(*db_);
      if (!inner) return errors::Fail(inner.error());
      return {};
    });
  };
  ASSERT_TRUE(nested());

  auto restarted = testdb::RestartServer();
  ASSERT_TRUE(restarted) << restarted.error().Message();
  auto again = nested();
  EXPECT_TRUE(again) << again.error().Message();
}

}  // namespace

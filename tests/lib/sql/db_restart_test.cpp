#include <gtest/gtest.h>

#include "tests/lib/sql/db_fixture.h"
#include "tests/support/db/server.h"

namespace {

const context::Context& bg = context::Background();

errors::Result<int64_t> One(sql::DB& db) {
  int64_t v = 0;
  auto read = db.QueryRow(bg, "SELECT 1", {}, [&](const sql::Row& row) { return row.Scan({v}); });
  if (!read) return errors::Fail(read.error());
  return v;
}

using SqlRestartTest = SqlDBTest;

TEST_F(SqlRestartTest, TheCallAfterTheFailedOneWorksAgain) {
  ASSERT_TRUE(One(*db_));
  auto restarted = testdb::RestartServer();
  ASSERT_TRUE(restarted) << restarted.error().Message();

  // The idle connection died with the server: this call fails and is not
  // retried; the connection is dropped.
  auto failed = One(*db_);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().Message().starts_with("Error 20")) << failed.error().Message();

  auto next = One(*db_);
  ASSERT_TRUE(next) << next.error().Message();
  EXPECT_EQ(*next, 1);
}

TEST_F(SqlRestartTest, OneFailureRetiresEveryIdleConnection) {
  // A read inside a read holds two connections at once, leaving two idle.
  auto nested = db_->Query(bg, "SELECT 1", {}, [&](const sql::Row&) -> errors::Result<> {
    auto inner = One(*db_);
    if (!inner) return errors::Fail(inner.error());
    return {};
  });
  ASSERT_TRUE(nested) << nested.error().Message();

  auto restarted = testdb::RestartServer();
  ASSERT_TRUE(restarted) << restarted.error().Message();
  EXPECT_FALSE(One(*db_));
  auto next = One(*db_);
  EXPECT_TRUE(next) << next.error().Message();
}

}  // namespace

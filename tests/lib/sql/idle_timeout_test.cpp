#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/lib/sql/db_fixture.h"

// Connections that the server closed while they sat idle in the pool, after
// its wait_timeout.
namespace {

const context::Context& bg = context::Background();

using SqlIdleTimeoutTest = SqlDBTest;

TEST_F(SqlIdleTimeoutTest, ACallAfterTheServerClosedTheIdleConnectionRunsOnceOnAFreshOne) {
  Exec("CREATE TABLE t (k INT)");
  const std::string insert = "INSERT INTO t (k) VALUES (?)";
  struct Case {
    const char* name;
    bool preparedBefore;  // the dead connection holds the statement prepared
    int64_t k;
  };
  const Case cases[] = {
      {"a statement new to the connection", false, 1},
      {"a statement the connection has prepared", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.preparedBefore) {
      ASSERT_TRUE(db_->Exec(bg, insert, {sql::Int(0)}));
    }
    // Runs on the connection that the next call takes from the pool.
    auto lowered = db_->Exec(bg, "SET SESSION wait_timeout = 1");
    ASSERT_TRUE(lowered) << lowered.error().Message();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));

    const int64_t executed = Counter("Com_stmt_execute");
    auto inserted = db_->Exec(bg, insert, {sql::Int(c.k)});
    ASSERT_TRUE(inserted) << inserted.error().Message();
    EXPECT_EQ(Counter("Com_stmt_execute") - executed, 1);
    auto rows = database_->Scalar("SELECT COUNT(*) FROM t WHERE k = " + std::to_string(c.k));
    ASSERT_TRUE(rows) << rows.error().Message();
    EXPECT_EQ(*rows, "1");
  }

  // Reads meet the same: the last connection timed out with the read prepared.
  int64_t count = 0;
  const auto read = [&] {
    return db_->QueryRow(bg, "SELECT COUNT(*) FROM t", {}, [&](const sql::Row& row) { return row.Scan({count}); });
  };
  ASSERT_TRUE(read());
  ASSERT_TRUE(db_->Exec(bg, "SET SESSION wait_timeout = 1"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  auto again = read();
  ASSERT_TRUE(again) << again.error().Message();
  EXPECT_EQ(count, 3);
}

}  // namespace

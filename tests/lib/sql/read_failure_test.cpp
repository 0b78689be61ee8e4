#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/lib/sql/db_fixture.h"

// Errors that arrive after the statement ran, while its rows stream in or
// while the rows left unread are skipped.
namespace {

const context::Context& bg = context::Background();

using SqlReadFailureTest = SqlDBTest;

errors::Result<int64_t> ConnectionId(sql::DB& db) {
  int64_t id = 0;
  auto read = db.QueryRow(bg, "SELECT CONNECTION_ID()", {}, [&](const sql::Row& row) { return row.Scan({id}); });
  if (!read) return errors::Fail(read.error());
  return id;
}

// How a call reads the rows of `query`; `onRow` sees each row it hands over.
struct ReadMode {
  const char* name;
  std::function<errors::Result<>(sql::DB&, std::string_view query, std::function<void()> onRow)> read;
};

const ReadMode kReadModes[] = {
    {"Query",
     [](sql::DB& db, std::string_view query, std::function<void()> onRow) {
       return db.Query(bg, query, {}, [&](const sql::Row&) -> errors::Result<> {
         onRow();
         return {};
       });
     }},
    // Reads the first row only: the failure comes while the rest is skipped.
    {"QueryRow",
     [](sql::DB& db, std::string_view query, std::function<void()> onRow) {
       return db.QueryRow(bg, query, {}, [&](const sql::Row&) -> errors::Result<> {
         onRow();
         return {};
       });
     }},
};

TEST_F(SqlReadFailureTest, AConnectionKilledWhileRowsStreamGivesTheLostConnectionAndIsRetired) {
  // Far more than the socket buffers hold, so most rows are still on the
  // server when the connection dies.
  Exec(
      "CREATE TABLE t (k INT PRIMARY KEY, l LONGTEXT);"
      "INSERT INTO t WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
      " SELECT i, REPEAT('x', 100000) FROM n");
  for (const ReadMode& mode : kReadModes) {
    SCOPED_TRACE(mode.name);
    auto id = ConnectionId(*db_);
    ASSERT_TRUE(id) << id.error().Message();

    // The idle connection that just answered is the one the read gets.
    int rows = 0;
    bool killed = false;
    auto read = mode.read(*db_, "SELECT k, l FROM t ORDER BY k", [&] {
      if (++rows == 1) {
        auto kill = database_->Exec("KILL CONNECTION " + std::to_string(*id));
        killed = kill.has_value();
        EXPECT_TRUE(killed) << kill.error().Message();
      }
    });
    ASSERT_TRUE(killed);
    ASSERT_FALSE(read) << "read " << rows << " rows";
    EXPECT_EQ(read.error().Message(), "Error 2013: Lost connection to server during query");
    EXPECT_LT(rows, 500);

    // The dead connection is not handed out again.
    auto next = ConnectionId(*db_);
    ASSERT_TRUE(next) << next.error().Message();
    EXPECT_NE(*next, *id);
  }
}

TEST_F(SqlReadFailureTest, AnErrorRaisedOnALaterRowIsReportedAndTheConnectionKept) {
  Exec(
      "CREATE TABLE t (k INT PRIMARY KEY);"
      "INSERT INTO t VALUES (1), (2), (3), (4), (5);"
      "CREATE FUNCTION checked(i INT) RETURNS INT DETERMINISTIC BEGIN"
      "  IF i = 3 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'boom at 3'; END IF;"
      "  RETURN i;"
      " END");
  const std::string query = "SELECT checked(k) FROM t ORDER BY k";
  struct Case {
    const ReadMode* mode;
    int wantRows;
  };
  const Case cases[] = {{&kReadModes[0], 2}, {&kReadModes[1], 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode->name);
    auto id = ConnectionId(*db_);
    ASSERT_TRUE(id) << id.error().Message();
    int rows = 0;
    auto read = c.mode->read(*db_, query, [&] { ++rows; });
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().Message(), "Error 1644: boom at 3");
    EXPECT_EQ(rows, c.wantRows);

    // Only the statement failed: the same connection answers next.
    auto next = ConnectionId(*db_);
    ASSERT_TRUE(next) << next.error().Message();
    EXPECT_EQ(*next, *id);
  }

  // Exec skips every row, and so meets the error too.
  auto executed = db_->Exec(bg, query);
  ASSERT_FALSE(executed);
  EXPECT_EQ(executed.error().Message(), "Error 1644: boom at 3");
}

}  // namespace

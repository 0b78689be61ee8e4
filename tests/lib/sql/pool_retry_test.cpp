#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "lib/sql/data_source.h"
#include "lib/sql/pool.h"
#include "tests/lib/sql/db_fixture.h"

// Which failed calls the pool makes again on another connection: only those
// whose statement cannot have run, on a connection that had sat idle.
namespace {

enum class Death {
  Killed,    // KILL CONNECTION from another session
  TimedOut,  // the server's wait_timeout
};

class SqlPoolRetryTest : public SqlDBTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SqlDBTest::SetUp());
    if (HasFatalFailure()) return;
    auto source = sql::ParseDataSource(database_->DataSource());
    ASSERT_TRUE(source) << source.error().Message();
    source_ = *source;
    Exec("CREATE TABLE t (k INT)");
  }

  errors::Result<sql::ExecResult> Insert(sql::Connection& c, int64_t k) {
    return c.Exec("INSERT INTO t (k) VALUES (?)", {sql::Int(k)});
  }

  // Makes the server close `c`, and returns once it has.
  void Kill(sql::Connection& c, Death how) {
    if (how == Death::TimedOut) {
      ASSERT_TRUE(c.Exec("SET SESSION wait_timeout = 1", {}));
      std::this_thread::sleep_for(std::chrono::milliseconds(2000));
      return;
    }
    int64_t id = 0;
    ASSERT_TRUE(c.Query("SELECT CONNECTION_ID()", {}, [&](const sql::Row& row) { return row.Scan({id}); }, 1));
    Exec("KILL CONNECTION " + std::to_string(id));
    for (int i = 0; i < 100; ++i) {
      auto left = database_->Scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                                    std::to_string(id));
      ASSERT_TRUE(left) << left.error().Message();
      if (*left == "0") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "connection " << id << " outlived its KILL";
  }

  std::string Rows(int64_t k) {
    auto n = database_->Scalar("SELECT COUNT(*) FROM t WHERE k = " + std::to_string(k));
    EXPECT_TRUE(n) << n.error().Message();
    return n && *n ? **n : "?";
  }

  sql::DataSource source_;
};

TEST_F(SqlPoolRetryTest, OnlyACallWhoseStatementCannotHaveRunIsMadeAgain) {
  struct Case {
    const char* name;
    bool idleBefore;      // the call gets a connection that sat idle
    bool preparedBefore;  // which holds the insert prepared
    Death death;          // how the connection dies once the call has it
    int wantTries;
    const char* wantError;  // empty: the call succeeds
  };
  const Case cases[] = {
      {"dies before the statement is prepared", true, false, Death::Killed, 2, ""},
      {"is found gone before the prepared statement is sent", true, true, Death::TimedOut, 2, ""},
      {"dies with the prepared statement sent: it may have run", true, true, Death::Killed, 1,
       "Error 2013: Lost connection to server during query"},
      {"was new, not idle: the server is failing now", false, false, Death::Killed, 1,
       "Error 2013: Lost connection to server during query"},
  };
  int64_t k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++k;
    sql::Pool pool(source_, sql::Options{});
    if (c.idleBefore) {
      auto warm = pool.With([&](sql::Connection& conn) {
        return c.preparedBefore ? Insert(conn, 0) : conn.Exec("DO 0", {});
      });
      ASSERT_TRUE(warm) << warm.error().Message();
    }
    int tries = 0;
    auto inserted = pool.With([&](sql::Connection& conn) {
      if (++tries == 1) Kill(conn, c.death);
      return Insert(conn, k);
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(tries, c.wantTries);
    if (*c.wantError == '\0') {
      EXPECT_TRUE(inserted) << inserted.error().Message();
      EXPECT_EQ(Rows(k), "1");
    } else {
      ASSERT_FALSE(inserted);
      EXPECT_EQ(inserted.error().Message(), c.wantError);
      EXPECT_EQ(Rows(k), "0");
    }
  }
}

}  // namespace

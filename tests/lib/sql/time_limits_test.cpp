#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/lib/sql/db_fixture.h"
#include "tests/lib/sql/paused_server.h"

// A server that stops answering (stopped with SIGSTOP) ends a call in an
// error after the connection's time limits.
namespace {

using namespace std::chrono_literals;
const context::Context& bg = context::Background();

using SqlTimeLimitTest = SqlDBTest;

TEST_F(SqlTimeLimitTest, ACallToAServerThatDoesNotAnswerEndsAfterItsLimit) {
  const sql::Options limits{.connectTimeout = 2s, .readTimeout = 2s, .writeTimeout = 1s};
  // Far beyond every limit: a call still waiting then has none.
  constexpr auto kPauseAtMost = 10s;
  // More than the socket buffers on both ends hold.
  const std::string huge(32 << 20, 'x');
  struct Case {
    const char* name;
    bool idleBefore;      // a connection sits idle in the pool
    bool preparedBefore;  // with the statement prepared
    std::string_view param;
    std::chrono::seconds limit;
    const char* wantPrefix;
  };
  const Case cases[] = {
      {"an idle connection waits for the answer to a prepared statement", true, true, "1", 2s,
       "Error 2013: Lost connection to server during query"},
      // Failing only after a limit, these two are not tried again elsewhere.
      {"an idle connection waits for a statement to be prepared", true, false, "1", 2s,
       "Error 2013: Lost connection to server during query"},
      {"an idle connection waits to send a statement", true, true, huge, 1s, "Error 2006: Server has gone away"},
      {"a new connection waits for the server's greeting", false, false, "1", 2s,
       "Error 2013: Lost connection to server at 'handshake: reading initial communication packet'"},
  };
  const std::string query = "SELECT LENGTH(?)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto db = sql::Open(database_->DataSource(), limits);
    ASSERT_TRUE(db) << db.error().Message();
    if (c.preparedBefore) {
      auto warm = (*db)->Exec(bg, query, {sql::Text("x")});
      ASSERT_TRUE(warm) << warm.error().Message();
    } else if (c.idleBefore) {
      auto warm = (*db)->Ping(bg);
      ASSERT_TRUE(warm) << warm.error().Message();
    }

    errors::Result<sql::ExecResult> failed;
    std::chrono::steady_clock::duration took{};
    {
      auto paused = PausedServer::Pause(kPauseAtMost);
      ASSERT_TRUE(paused) << paused.error().Message();
      const auto started = std::chrono::steady_clock::now();
      failed = (*db)->Exec(bg, query, {sql::Text(c.param)});
      took = std::chrono::steady_clock::now() - started;
    }
    ASSERT_FALSE(failed) << "answered after " << std::chrono::duration<double>(took).count() << " s";
    EXPECT_TRUE(failed.error().Message().starts_with(c.wantPrefix)) << failed.error().Message();
    EXPECT_GE(took, c.limit - 100ms);
    EXPECT_LT(took, c.limit + 800ms);

    // Once the server answers again, so does the handle.
    int64_t length = 0;
    auto next = (*db)->QueryRow(bg, query, {sql::Text("abc")}, [&](const sql::Row& row) { return row.Scan({length}); });
    ASSERT_TRUE(next) << next.error().Message();
    EXPECT_EQ(length, 3);
  }
}

}  // namespace

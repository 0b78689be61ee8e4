#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/lib/sql/db_fixture.h"

namespace {

const context::Context& bg = context::Background();

// Reads the single text column of every row.
errors::Result<std::vector<std::string>> Texts(sql::DB& db, std::string_view query, sql::Params params = {}) {
  std::vector<std::string> out;
  auto read = db.Query(bg, query, params, [&](const sql::Row& row) -> errors::Result<> {
    std::string s;
    if (auto scanned = row.Scan({s}); !scanned) return scanned;
    out.push_back(std::move(s));
    return {};
  });
  if (!read) return errors::Fail(read.error());
  return out;
}

TEST_F(SqlDBTest, PingConnectsWithUtf8mb4) {
  ASSERT_TRUE(db_->Ping(bg));
  std::string charset, collation;
  auto read = db_->QueryRow(bg, "SELECT @@character_set_connection, @@collation_connection", {},
                            [&](const sql::Row& row) { return row.Scan({charset, collation}); });
  ASSERT_TRUE(read) << read.error().Message();
  EXPECT_EQ(charset, "utf8mb4");
  EXPECT_EQ(collation, "utf8mb4_general_ci");
}

TEST_F(SqlDBTest, ConnectionFailuresAreReportedWithoutThePassword) {
  const testdb::Server& s = database_->GetServer();
  struct Case {
    std::string dataSource;
    const char* wantPrefix;
  };
  const Case cases[] = {
      {s.user + ":Wr0ng-Passw0rd@tcp(" + s.host + ":" + s.port + ")/" + database_->Name(), "Error 1045: "},
      {s.user + ":" + s.password + "@tcp(" + s.host + ":" + s.port + ")/no_such_database_here", "Error 1049: "},
      {"nobody:Wr0ng-Passw0rd@tcp(127.0.0.1:1)/x", "Error 2002: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantPrefix);
    auto db = sql::Open(c.dataSource);
    ASSERT_TRUE(db) << db.error().Message();
    auto pinged = (*db)->Ping(bg);
    ASSERT_FALSE(pinged);
    EXPECT_TRUE(pinged.error().Message().starts_with(c.wantPrefix)) << pinged.error().Message();
    EXPECT_EQ(pinged.error().Message().find("Wr0ng-Passw0rd"), std::string::npos) << pinged.error().Message();
    if (!s.password.empty()) {
      EXPECT_EQ(pinged.error().Message().find(s.password), std::string::npos);
    }
  }
}

TEST_F(SqlDBTest, PasswordWithSeparatorsLogsIn) {
  const std::string password = "p@ss:w/o)rd@tcp(";
  const std::string user = "u_" + database_->Name().substr(7);
  Exec("CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY 'p@ss:w/o)rd@tcp('");
  const testdb::Server& s = database_->GetServer();
  auto db = sql::Open(user + ":" + password + "@tcp(" + s.host + ":" + s.port + ")/information_schema");
  ASSERT_TRUE(db) << db.error().Message();
  auto pinged = (*db)->Ping(bg);
  Exec("DROP USER '" + user + "'@'127.0.0.1'");
  EXPECT_TRUE(pinged) << pinged.error().Message();
}

TEST_F(SqlDBTest, ValuesRoundTripThroughEveryColumnType) {
  Exec(
      "CREATE TABLE t (id BIGINT AUTO_INCREMENT PRIMARY KEY, s VARCHAR(255) NOT NULL, n VARCHAR(255) NULL,"
      " e VARCHAR(255) NULL, b TINYINT(1) NOT NULL, d DATETIME NOT NULL, l LONGTEXT NOT NULL)"
      " DEFAULT CHARSET=utf8mb4");
  std::string longText;
  while (longText.size() < (1 << 20)) longText += "Длинный текст 😀 ";
  auto inserted = db_->Exec(bg, "INSERT INTO t (s, n, e, b, d, l) VALUES (?, ?, ?, ?, ?, ?)",
                            {sql::Text("Привет, мир 😀"), sql::OptionalText("ignored", false),
                             sql::OptionalText("", true), sql::Bool(true), sql::Text("2021-03-07"),
                             sql::Text(longText)});
  ASSERT_TRUE(inserted) << inserted.error().Message();
  EXPECT_EQ(inserted->lastInsertId, 1);
  EXPECT_EQ(inserted->rowsAffected, 1);

  auto raw = database_->Query("SELECT n IS NULL, e IS NULL, b, d FROM t");
  ASSERT_TRUE(raw) << raw.error().Message();
  EXPECT_EQ((*raw)[0], (std::vector<testdb::Value>{"1", "0", "1", "2021-03-07 00:00:00"}));

  int64_t id = 0;
  std::string s, n = "stale", e = "stale", d, l;
  bool nValid = true, eValid = false, b = false;
  auto read = db_->QueryRow(bg, "SELECT id, s, n, e, b, d, l FROM t WHERE id = ?", {sql::Int(1)},
                            [&](const sql::Row& row) {
                              return row.Scan({id, s, sql::Nullable(n, nValid), sql::Nullable(e, eValid), b, d, l});
                            });
  ASSERT_TRUE(read) << read.error().Message();
  EXPECT_EQ(id, 1);
  EXPECT_EQ(s, "Привет, мир 😀");
  EXPECT_EQ(n, "");
  EXPECT_FALSE(nValid);
  EXPECT_EQ(e, "");
  EXPECT_TRUE(eValid);
  EXPECT_TRUE(b);
  EXPECT_EQ(d, "2021-03-07 00:00:00");
  EXPECT_EQ(l.size(), longText.size());
  EXPECT_TRUE(l == longText);
}

TEST_F(SqlDBTest, LongValuesInManyRowsAreReadWhole) {
  Exec("CREATE TABLE t (k INT, l LONGTEXT)");
  // Short, long, short, longer: each row must come back whole whatever the
  // buffer size left by the row before.
  const std::vector<std::string> texts = {"a", std::string(5000, 'b'), "c", std::string(300000, 'd'), ""};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(db_->Exec(bg, "INSERT INTO t VALUES (?, ?)", {sql::Int(static_cast<int64_t>(i)), sql::Text(texts[i])}));
  }
  auto got = Texts(*db_, "SELECT l FROM t ORDER BY k");
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_TRUE(*got == texts);
}

TEST_F(SqlDBTest, DateTimesReadAsTheirText) {
  Exec("CREATE TABLE t (d DATETIME NOT NULL)");
  for (const char* in : {"2021-03-07 09:05:01", "1999-12-31", "2024-02-29 23:59:59"}) {
    ASSERT_TRUE(db_->Exec(bg, "INSERT INTO t (d) VALUES (?)", {sql::Text(in)}));
  }
  auto refused = db_->Exec(bg, "INSERT INTO t (d) VALUES (?)", {sql::Text("вчера")});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().Message().starts_with("Error 1292: ")) << refused.error().Message();

  auto got = Texts(*db_, "SELECT d FROM t ORDER BY d DESC");
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(*got, (std::vector<std::string>{"2024-02-29 23:59:59", "2021-03-07 09:05:01", "1999-12-31 00:00:00"}));
}

TEST_F(SqlDBTest, ServerValuesThatDoNotConvertFail) {
  struct Case {
    const char* query;
    const char* wantMessage;
  };
  const Case cases[] = {
      {"SELECT 2 AS is_active", "couldn't convert \"2\" into type bool"},
      {"SELECT NULL AS title", "converting NULL to bool is unsupported"},
      {"SELECT 'abc' AS id", "couldn't convert \"abc\" into type bool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    bool b = false;
    auto got = db_->QueryRow(bg, c.query, {}, [&](const sql::Row& row) { return row.Scan({b}); });
    ASSERT_FALSE(got);
    EXPECT_NE(got.error().Message().find(c.wantMessage), std::string::npos) << got.error().Message();
  }
  int64_t id = 0;
  auto notNumber = db_->QueryRow(bg, "SELECT 'x1' AS id", {}, [&](const sql::Row& row) { return row.Scan({id}); });
  ASSERT_FALSE(notNumber);
  EXPECT_EQ(notNumber.error().Message(),
            "sql: Scan error on column index 0, name \"id\": converting \"x1\" to int64: invalid syntax");
}

TEST_F(SqlDBTest, QueryRowGivesTheFirstRowOrErrNoRows) {
  Exec("CREATE TABLE t (k INT, v VARCHAR(10)); INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
  std::string v;
  auto first = db_->QueryRow(bg, "SELECT v FROM t ORDER BY k", {}, [&](const sql::Row& row) { return row.Scan({v}); });
  ASSERT_TRUE(first) << first.error().Message();
  EXPECT_EQ(v, "one");

  auto none = db_->QueryRow(bg, "SELECT v FROM t WHERE k = ?", {sql::Int(9)},
                            [&](const sql::Row& row) { return row.Scan({v}); });
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error() == sql::ErrNoRows);
  EXPECT_EQ(none.error().Message(), "sql: no rows in result set");
  EXPECT_FALSE(errors::New("sql: no rows in result set") == sql::ErrNoRows);

  // The rows left unread are gone: the same connection answers the next query.
  auto all = Texts(*db_, "SELECT v FROM t ORDER BY k DESC");
  ASSERT_TRUE(all) << all.error().Message();
  EXPECT_EQ(*all, (std::vector<std::string>{"three", "two", "one"}));
}

TEST_F(SqlDBTest, AFailingRowHandlerStopsTheReadAndLeavesTheConnectionUsable) {
  Exec("CREATE TABLE t (k INT); INSERT INTO t VALUES (1), (2), (3), (4)");
  const errors::Error stop = errors::New("stop");
  int seen = 0;
  auto read = db_->Query(bg, "SELECT k FROM t", {}, [&](const sql::Row&) -> errors::Result<> {
    if (++seen == 2) return errors::Fail(stop);
    return {};
  });
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error() == stop);
  EXPECT_EQ(seen, 2);

  const int64_t connectionsBefore = Counter("Connections");
  auto again = Texts(*db_, "SELECT CAST(k AS CHAR) FROM t ORDER BY k");
  ASSERT_TRUE(again) << again.error().Message();
  EXPECT_EQ(*again, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Counter("Connections"), connectionsBefore) << "the connection should have been reused";
}

TEST_F(SqlDBTest, ErrorsOfTheServerAndOfTheCallerAreInformative) {
  auto missing = db_->Exec(bg, "SELECT id FROM nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "Error 1146: Table '" + database_->Name() + ".nope' doesn't exist");

  auto arguments = db_->Exec(bg, "SELECT ?");
  ASSERT_FALSE(arguments);
  EXPECT_EQ(arguments.error().Message(), "sql: expected 1 arguments, got 0");

  // A failed statement leaves the connection working.
  auto fine = Texts(*db_, "SELECT 'ok'");
  ASSERT_TRUE(fine) << fine.error().Message();
  EXPECT_EQ(*fine, std::vector<std::string>{"ok"});
}

TEST_F(SqlDBTest, StatementsArePreparedOnceAndReused) {
  ASSERT_TRUE(db_->Ping(bg));
  const int64_t prepared = Counter("Com_stmt_prepare");
  const int64_t executed = Counter("Com_stmt_execute");
  for (int64_t i = 0; i < 3; ++i) {
    int64_t got = 0;
    ASSERT_TRUE(db_->QueryRow(bg, "SELECT ? + 1", {sql::Int(i)}, [&](const sql::Row& row) { return row.Scan({got}); }));
    EXPECT_EQ(got, i + 1);
  }
  EXPECT_EQ(Counter("Com_stmt_prepare") - prepared, 1);
  EXPECT_EQ(Counter("Com_stmt_execute") - executed, 3);
}

TEST_F(SqlDBTest, ParameterListsOfRunTimeLength) {
  Exec("CREATE TABLE t (a BIGINT, b BIGINT)");
  std::vector<sql::Param> params;
  std::string query = "INSERT INTO t (a, b) VALUES ";
  for (int64_t i = 1; i <= 5; ++i) {
    query += "(?, ?),";
    params.push_back(sql::Int(i));
    params.push_back(sql::Int(-i));
  }
  query.pop_back();
  auto inserted = db_->Exec(bg, query, params);
  ASSERT_TRUE(inserted) << inserted.error().Message();
  EXPECT_EQ(inserted->rowsAffected, 5);
  auto sum = database_->Scalar("SELECT CONCAT(SUM(a), '/', SUM(b)) FROM t");
  ASSERT_TRUE(sum) << sum.error().Message();
  EXPECT_EQ(*sum, "15/-15");
}

// Runs the work on a thread of its own, as the HTTP server does, and counts.
class WorkerContext final : public context::Context {
 public:
  mutable std::atomic<int> calls{0};
  mutable std::thread::id worker;

 protected:
  void RunBlocking(void (*fn)(void*), void* arg) const override {
    ++calls;
    std::thread t([&] {
      worker = std::this_thread::get_id();
      fn(arg);
    });
    t.join();
  }
};

TEST_F(SqlDBTest, EveryCallRunsItsClientWorkInsideTheContext) {
  Exec("CREATE TABLE t (k INT)");
  WorkerContext ctx;
  ASSERT_TRUE(db_->Ping(ctx));
  EXPECT_EQ(ctx.calls, 1);
  ASSERT_TRUE(db_->Exec(ctx, "INSERT INTO t VALUES (?)", {sql::Int(5)}));
  EXPECT_EQ(ctx.calls, 2);

  std::thread::id readOn;
  ASSERT_TRUE(db_->Query(ctx, "SELECT k FROM t", {}, [&](const sql::Row&) -> errors::Result<> {
    readOn = std::this_thread::get_id();
    return {};
  }));
  EXPECT_EQ(ctx.calls, 3);
  EXPECT_EQ(readOn, ctx.worker);
  EXPECT_NE(readOn, std::this_thread::get_id());

  auto none = db_->QueryRow(ctx, "SELECT k FROM t WHERE k = 6", {}, [](const sql::Row&) { return errors::Result<>(); });
  EXPECT_TRUE(!none && none.error() == sql::ErrNoRows);
  EXPECT_EQ(ctx.calls, 4);
}

TEST_F(SqlDBTest, ConcurrentCallsEachGetTheirOwnConnection) {
  constexpr int threads = 8, calls = 40;
  std::atomic<int> wrong{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int i = 0; i < calls; ++i) {
        const std::string want = std::to_string(t) + ":" + std::to_string(i);
        std::string got;
        auto read = db_->QueryRow(bg, "SELECT CONCAT(?, ':', ?)", {sql::Int(t), sql::Int(i)},
                                  [&](const sql::Row& row) { return row.Scan({got}); });
        if (!read || got != want) ++wrong;
      }
    });
  }
  for (auto& th : pool) th.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace

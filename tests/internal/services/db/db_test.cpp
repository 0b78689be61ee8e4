#include "internal/services/db/db.h"

#include <gtest/gtest.h>

#include "tests/support/db/database.h"
#include "tests/support/env/fake_env.h"

namespace {


class DBInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = testdb::Database::Create();
    ASSERT_TRUE(created) << created.error().Message();
    database_ = std::move(*created);
    const testdb::Server& s = database_->GetServer();
    settings_.dbHost = s.host;
    settings_.dbPort = s.port;
    settings_.dbName = database_->Name();
    settings_.dbUser = s.user;
    settings_.dbPassword = s.password;
  }

  std::unique_ptr<testdb::Database> database_;
  testenv::FakeEnv settings_;
};

TEST_F(DBInitTest, BuildsTheConnectionTextInItsOrder) {
  testenv::FakeEnv s;
  s.dbUser = "blog";
  s.dbPassword = "p@ss:w/rd";
  s.dbHost = "db.local";
  s.dbPort = "3307";
  s.dbName = "larkspire";
  EXPECT_EQ(db::DataSource(s), "blog:p@ss:w/rd@tcp(db.local:3307)/larkspire");
}

TEST_F(DBInitTest, ConnectsAndHandsBackAWorkingHandle) {
  auto handle = db::Init(settings_);
  ASSERT_TRUE(handle) << handle.error().Message();
  int64_t tables = 0;
  auto read = (*handle)->QueryRow(context::Background(),
                                  "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ?",
                                  {sql::Text(settings_.dbName)}, [&](const sql::Row& row) { return row.Scan({tables}); });
  ASSERT_TRUE(read) << read.error().Message();
  EXPECT_EQ(tables, 3);
}

TEST_F(DBInitTest, FailuresComeBackWithoutThePassword) {
  struct Case {
    const char* name;
    void (*spoil)(testenv::FakeEnv&);
    const char* wantPrefix;
  };
  const Case cases[] = {
      {"refused login", [](testenv::FakeEnv& s) { s.dbPassword = "Wr0ng:P@ss"; }, "Error 1045: "},
      {"no such database", [](testenv::FakeEnv& s) { s.dbName = "no_such_database_here"; }, "Error 1049: "},
      {"unreachable", [](testenv::FakeEnv& s) { s.dbHost = "127.0.0.1", s.dbPort = "1"; }, "Error 2002: "},
      {"unreadable text", [](testenv::FakeEnv& s) { s.dbPort = "not-a-port"; }, "sql: unreadable connection text: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::FakeEnv s = settings_;
    c.spoil(s);
    auto handle = db::Init(s);
    ASSERT_FALSE(handle);
    EXPECT_TRUE(handle.error().Message().starts_with(c.wantPrefix)) << handle.error().Message();
    EXPECT_EQ(handle.error().Message().find(s.dbPassword), std::string::npos) << handle.error().Message();
  }
}

}  // namespace

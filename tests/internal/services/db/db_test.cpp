#include "internal/services/db/db.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/db/database.h"
#include "tests/support/env/settings.h"

namespace {

class DBInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = testdb::Database::Create();
    ASSERT_TRUE(created) << created.error().Message();
    database_ = std::move(*created);
    const testdb::Server& s = database_->GetServer();
    settings_.Set("DB_HOST", s.host)
        .Set("DB_PORT", s.port)
        .Set("DB_NAME", database_->Name())
        .Set("DB_USER", s.user)
        .Set("DB_PASSWORD", s.password);
  }

  std::unique_ptr<testdb::Database> database_;
  testenv::Settings settings_;
};

TEST_F(DBInitTest, BuildsTheConnectionTextInItsOrder) {
  const auto s = testenv::Settings()
                     .Set("DB_USER", "blog")
                     .Set("DB_PASSWORD", "p@ss:w/rd")
                     .Set("DB_HOST", "db.local")
                     .Set("DB_PORT", "3307")
                     .Set("DB_NAME", "larkspire")
                     .Read();
  EXPECT_EQ(db::DataSource(*s), "blog:p@ss:w/rd@tcp(db.local:3307)/larkspire");
}

TEST_F(DBInitTest, ConnectsAndHandsBackAWorkingHandle) {
  const auto settings = settings_.Read();
  auto handle = db::Init(*settings);
  ASSERT_TRUE(handle) << handle.error().Message();
  int64_t tables = 0;
  auto read = (*handle)->QueryRow(context::Background(),
                                  "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ?",
                                  {sql::Text(settings->GetDBName())},
                                  [&](const sql::Row& row) { return row.Scan({tables}); });
  ASSERT_TRUE(read) << read.error().Message();
  EXPECT_EQ(tables, 3);
}

TEST_F(DBInitTest, FailuresComeBackWithoutThePassword) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> spoil;
    const char* wantPrefix;
  };
  const Case cases[] = {
      {"refused login", {{"DB_PASSWORD", "Wr0ng:P@ss"}}, "Error 1045: "},
      {"no such database", {{"DB_NAME", "no_such_database_here"}}, "Error 1049: "},
      {"unreachable", {{"DB_HOST", "127.0.0.1"}, {"DB_PORT", "1"}}, "Error 2002: "},
      {"unreadable text", {{"DB_PORT", "not-a-port"}}, "sql: unreadable connection text: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::Settings spoiled = settings_;
    for (const auto& [key, value] : c.spoil) spoiled.Set(key, value);
    const auto s = spoiled.Read();
    auto handle = db::Init(*s);
    ASSERT_FALSE(handle);
    EXPECT_TRUE(handle.error().Message().starts_with(c.wantPrefix)) << handle.error().Message();
    EXPECT_EQ(handle.error().Message().find(s->GetDBPassword()), std::string::npos) << handle.error().Message();
  }
}

}  // namespace

#include "internal/services/db/db.h"

#include <gtest/gtest.h>

#include "tests/support/db/database.h"

namespace {

// Settings with only the database keys filled in.
class DBSettings final : public interfaces::IEnv {
 public:
  std::string host, port, name, user, password;

  const std::string& GetAppPort() const override { return none_; }
  const std::string& GetDBHost() const override { return host; }
  const std::string& GetDBPort() const override { return port; }
  const std::string& GetDBName() const override { return name; }
  const std::string& GetDBUser() const override { return user; }
  const std::string& GetDBPassword() const override { return password; }
  const std::string& GetSMTPHost() const override { return none_; }
  const std::string& GetSMTPPort() const override { return none_; }
  const std::string& GetSMTPUser() const override { return none_; }
  const std::string& GetSMTPPassword() const override { return none_; }
  const std::string& GetStaticVersion() const override { return none_; }
  bool IsGAEnabled() const override { return false; }
  const std::string& GetAdminEmail() const override { return none_; }
  const std::string& GetAdminUser() const override { return none_; }
  const std::string& GetAdminPassword() const override { return none_; }

 private:
  std::string none_;
};

class DBInitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = testdb::Database::Create();
    ASSERT_TRUE(created) << created.error().Message();
    database_ = std::move(*created);
    const testdb::Server& s = database_->GetServer();
    settings_.host = s.host;
    settings_.port = s.port;
    settings_.name = database_->Name();
    settings_.user = s.user;
    settings_.password = s.password;
  }

  std::unique_ptr<testdb::Database> database_;
  DBSettings settings_;
};

TEST_F(DBInitTest, BuildsTheConnectionTextInItsOrder) {
  DBSettings s;
  s.user = "blog";
  s.password = "p@ss:w/rd";
  s.host = "db.local";
  s.port = "3307";
  s.name = "larkspire";
  EXPECT_EQ(db::DataSource(s), "blog:p@ss:w/rd@tcp(db.local:3307)/larkspire");
}

TEST_F(DBInitTest, ConnectsAndHandsBackAWorkingHandle) {
  auto handle = db::Init(settings_);
  ASSERT_TRUE(handle) << handle.error().Message();
  int64_t tables = 0;
  auto read = (*handle)->QueryRow(context::Background(),
                                  "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ?",
                                  {sql::Text(settings_.name)}, [&](const sql::Row& row) { return row.Scan({tables}); });
  ASSERT_TRUE(read) << read.error().Message();
  EXPECT_EQ(tables, 3);
}

TEST_F(DBInitTest, FailuresComeBackWithoutThePassword) {
  struct Case {
    const char* name;
    void (*spoil)(DBSettings&);
    const char* wantPrefix;
  };
  const Case cases[] = {
      {"refused login", [](DBSettings& s) { s.password = "Wr0ng:P@ss"; }, "Error 1045: "},
      {"no such database", [](DBSettings& s) { s.name = "no_such_database_here"; }, "Error 1049: "},
      {"unreachable", [](DBSettings& s) { s.host = "127.0.0.1", s.port = "1"; }, "Error 2002: "},
      {"unreadable text", [](DBSettings& s) { s.port = "not-a-port"; }, "sql: unreadable connection text: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DBSettings s = settings_;
    c.spoil(s);
    auto handle = db::Init(s);
    ASSERT_FALSE(handle);
    EXPECT_TRUE(handle.error().Message().starts_with(c.wantPrefix)) << handle.error().Message();
    EXPECT_EQ(handle.error().Message().find(s.password), std::string::npos) << handle.error().Message();
  }
}

}  // namespace

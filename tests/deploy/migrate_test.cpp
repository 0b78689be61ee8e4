// deploy/migrate against the real database server: the additive scripts of
// sql/ applied once each, in order, recorded in schema_migrations; a run
// again changes nothing; tables made by hand before are recorded; a failing
// script stops the run unrecorded; a serving blog keeps serving.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/deploy/blog_pair.h"
#include "tests/deploy/command.h"
#include "tests/support/db/database.h"
#include "tests/support/net/app_process.h"
#include "tests/support/net/http_client.h"

namespace deploytest {
namespace {

namespace fs = std::filesystem;

// The additive scripts of the repository, in the order they apply.
const std::vector<std::string> kAdditive = {"article_schedule.sql", "article_source.sql", "cache_sync.sql",
                                            "federation.sql", "media_alt.sql"};

class MigrateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto database = testdb::Database::Create();
    ASSERT_TRUE(database.has_value()) << database.error().Message();
    database_ = std::move(*database);
    std::string config;
    for (const std::string& line : testnet::DatabaseConfig(database_->Name())) config += line + "\n";
    config_ = dir_.Path() / "blog.env";
    WriteFile(config_, config);
  }

  CommandResult Migrate(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> argv = {(fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / "deploy" / "migrate").string(),
                                     "--config", config_.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return RunCommand(argv, 60000);
  }

  std::string Scalar(const std::string& query) const {
    auto value = database_->Scalar(query);
    EXPECT_TRUE(value.has_value()) << query << ": " << (value ? "" : value.error().Message());
    return value && *value ? **value : "NULL";
  }

  // The recorded names, in order, one a line.
  std::string Recorded() const {
    return Scalar("SELECT COALESCE(GROUP_CONCAT(name ORDER BY name SEPARATOR '\\n'), '') FROM schema_migrations");
  }

  bool HasTable(const std::string& name) const {
    return Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" +
                  name + "'") == "1";
  }

  TempDir dir_;
  std::unique_ptr<testdb::Database> database_;
  fs::path config_;
};

std::string Lines(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : "\n") + name;
  return text;
}

TEST_F(MigrateTest, AppliesEachAdditiveScriptOnceWhileTheBlogServes) {
  ASSERT_TRUE(database_->Exec(RepoFile("sql/demo.sql")).has_value());
  const uint16_t port = testnet::FreePort();
  std::vector<std::string> config = testnet::DatabaseConfig(database_->Name());
  config.push_back("APP_PORT=" + std::to_string(port));
  testnet::AppProcess blog(testnet::AppOptions::WithConfig(config));
  ASSERT_TRUE(blog.WaitListening(port)) << blog.Stderr();
  // Readers of search pages, each query new, the whole time.
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, failed{0};
  std::thread reader([&] {
    for (int i = 0; !stop && i < 100000; ++i) {
      const int status = testnet::Get(port, "/search?q=go" + std::to_string(i)).status;
      ++reads;
      if (status != 200) ++failed;
    }
  });

  const CommandResult first = Migrate();
  const CommandResult again = Migrate();
  stop = true;
  reader.join();

  ASSERT_EQ(first.status, 0) << first.err;
  for (const std::string& name : kAdditive) EXPECT_NE(first.out.find("applying " + name), std::string::npos);
  EXPECT_EQ(first.out.find("schema.sql"), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("demo.sql"), std::string::npos) << first.out;
  EXPECT_EQ(Recorded(), Lines(kAdditive));
  for (const char* table : {"article_schedule", "article_source", "cache_generation", "media_alt"}) {
    EXPECT_TRUE(HasTable(table)) << table;
  }
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.find("applying"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("up to date"), std::string::npos) << again.out;
  EXPECT_GT(reads, 0);
  EXPECT_EQ(failed, 0) << "of " << reads << " reads";

  // Recorded means never again: a table dropped since is not made anew.
  ASSERT_TRUE(database_->Exec("DROP TABLE article_source").has_value());
  EXPECT_EQ(Migrate().status, 0);
  EXPECT_FALSE(HasTable("article_source"));
}

// Databases set up by hand, as before this script: every additive script
// already run, a counter already moved. Each is recorded, nothing changes.
TEST_F(MigrateTest, RecordsTablesMadeBeforeIt) {
  for (const std::string& name : kAdditive) ASSERT_TRUE(database_->Exec(RepoFile("sql/" + name)).has_value()) << name;
  ASSERT_TRUE(database_->Exec("UPDATE cache_generation SET generation = 7").has_value());

  const CommandResult run = Migrate();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Recorded(), Lines(kAdditive));
  EXPECT_EQ(Scalar("SELECT generation FROM cache_generation"), "7");
}

// Scripts of a folder of their own: applied in the order of their names; one
// that fails stops the run, unrecorded, and is tried again next time, while
// those before it are not.
TEST_F(MigrateTest, AFailingScriptStopsTheRunUnrecorded) {
  const fs::path scripts = dir_.Path() / "sql";
  fs::create_directories(scripts);
  const std::map<std::string, std::string> files = {
      {"schema.sql", "CREATE TABLE never_made (id INT);"},
      {"demo.sql", "CREATE TABLE never_made (id INT);"},
      {"b_fill.sql", "INSERT INTO made_first (id) VALUES (1);"},
      {"a_make.sql", "CREATE TABLE IF NOT EXISTS made_first (id INT);"},
      {"c_broken.sql", "CREATE TABLE broken (;"},
      {"d_after.sql", "CREATE TABLE IF NOT EXISTS made_after (id INT);"},
  };
  for (const auto& [name, text] : files) WriteFile(scripts / name, text);

  const CommandResult failed = Migrate({"--sql", scripts.string()});
  EXPECT_EQ(failed.status, 1) << failed.out << failed.err;
  EXPECT_NE(failed.err.find("c_broken.sql failed"), std::string::npos) << failed.err;
  EXPECT_EQ(Recorded(), "a_make.sql\nb_fill.sql");
  EXPECT_FALSE(HasTable("made_after"));
  EXPECT_FALSE(HasTable("never_made"));

  WriteFile(scripts / "c_broken.sql", "CREATE TABLE IF NOT EXISTS broken (id INT);");
  const CommandResult fixed = Migrate({"--sql", scripts.string()});
  EXPECT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_EQ(Recorded(), "a_make.sql\nb_fill.sql\nc_broken.sql\nd_after.sql");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM made_first"), "1") << "b_fill.sql ran twice";
  EXPECT_TRUE(HasTable("made_after"));
}

TEST_F(MigrateTest, RefusesADatabaseWithoutTheBlogsTables) {
  auto empty = testdb::Database::CreateEmpty();
  ASSERT_TRUE(empty.has_value()) << empty.error().Message();
  std::string config;
  for (const std::string& line : testnet::DatabaseConfig((*empty)->Name())) config += line + "\n";
  WriteFile(config_, config);
  const CommandResult run = Migrate();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("load sql/schema.sql first"), std::string::npos) << run.err;
  EXPECT_EQ((*empty)->Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()")
                .value_or(testdb::Value("?")),
            testdb::Value("0"));
}

}  // namespace
}  // namespace deploytest

// deploy/rolling-restart asks /healthz: with the database down (hung or
// gone) it restarts nothing, says why, and leaves both instances serving;
// an instance whose database answers again is restarted and waited for.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/deploy/command.h"
#include "tests/support/db/own_server.h"
#include "tests/support/net/app_process.h"
#include "tests/support/net/http_client.h"

namespace deploytest {
namespace {

namespace fs = std::filesystem;

// Two instances of the blog on a database server of the test's own.
class RollingRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = testdb::OwnServer::Start(testnet::FreePort());
    ASSERT_TRUE(server.has_value()) << server.error().Message();
    server_ = std::move(*server);
    ASSERT_TRUE(server_->Load("sql/demo.sql").has_value());
    for (size_t i = 0; i < 2; ++i) {
      ports_[i] = testnet::FreePort();
      std::vector<std::string> config = server_->BlogConfig();
      config.push_back("APP_PORT=" + std::to_string(ports_[i]));
      apps_[i] = std::make_unique<testnet::AppProcess>(testnet::AppOptions::WithConfig(config));
    }
    for (size_t i = 0; i < 2; ++i) {
      ASSERT_TRUE(apps_[i]->WaitListening(ports_[i])) << apps_[i]->Stderr();
      ASSERT_EQ(testnet::Get(ports_[i], "/").status, 200);  // now in its page cache
    }
  }

  // The script, its restarts written to `marks` instead of made.
  CommandResult RollingRestart(const fs::path& marks) const {
    const fs::path script = fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / "deploy" / "rolling-restart";
    return RunCommand({script.string(), "--timeout", "5", "--settle", "0", "--restart-command",
                       "echo >>'" + marks.string() + "'", std::to_string(ports_[0]), std::to_string(ports_[1])},
                      30000);
  }

  std::unique_ptr<testdb::OwnServer> server_;
  uint16_t ports_[2] = {};
  std::unique_ptr<testnet::AppProcess> apps_[2];
};

TEST_F(RollingRestartTest, RestartsNothingWhileTheDatabaseIsDown) {
  struct Case {
    const char* name;
    std::function<errors::Result<>(testdb::OwnServer&)> down;
    std::function<errors::Result<>(testdb::OwnServer&)> up;
  };
  const Case cases[] = {
      {"hung", [](testdb::OwnServer& s) { return s.Pause(); }, [](testdb::OwnServer& s) { return s.Resume(); }},
      {"gone", [](testdb::OwnServer& s) { return s.Stop(); }, [](testdb::OwnServer& s) { return s.StartAgain(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path marks = dir.Path() / "restarted";
    ASSERT_TRUE(c.down(*server_).has_value());
    const CommandResult refused = RollingRestart(marks);
    ASSERT_TRUE(c.up(*server_).has_value());

    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("the instance on " + std::to_string(ports_[0]) + " says: database: "),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("nothing is restarted while the database is down"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(marks)) << "restarted: " << ReadFile(marks);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_TRUE(apps_[i]->Running());
      EXPECT_EQ(testnet::Get(ports_[i], "/").status, 200);
    }
  }

  // The database back: both restarted, each once the other is healthy.
  TempDir dir;
  const fs::path marks = dir.Path() / "restarted";
  const CommandResult run = RollingRestart(marks);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(ReadFile(marks), std::to_string(ports_[0]) + "\n" + std::to_string(ports_[1]) + "\n");
}

}  // namespace
}  // namespace deploytest

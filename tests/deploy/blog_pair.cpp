#include "tests/deploy/blog_pair.h"

#include <csignal>

#include "tests/deploy/command.h"
#include "tests/support/net/http_client.h"

namespace deploytest {

std::string RepoFile(const std::string& path) {
  return ReadFile(std::filesystem::path(testnet::RequireEnv("TEST_REPO_ROOT")) / path);
}

errors::Result<std::unique_ptr<BlogPair>> BlogPair::Start(std::vector<std::string> extra_config,
                                                          std::vector<std::string> sql_scripts) {
  std::unique_ptr<BlogPair> pair(new BlogPair());
  auto database = testdb::Database::Create();
  if (!database) return errors::Fail(database.error());
  pair->database_ = std::move(*database);
  sql_scripts.insert(sql_scripts.begin(), "sql/demo.sql");
  for (const std::string& script : sql_scripts) {
    const std::string text = RepoFile(script);
    if (text.empty()) return errors::Fail(errors::New("cannot read " + script));
    if (auto loaded = pair->database_->Exec(text); !loaded) return errors::Fail(loaded.error());
  }
  for (size_t i = 0; i < 2; ++i) {
    pair->ports_[i] = testnet::FreePort();
    std::vector<std::string>& config = pair->configs_[i];
    config = testnet::DatabaseConfig(pair->database_->Name());
    config.insert(config.end(), {"APP_PORT=" + std::to_string(pair->ports_[i]), "STATIC_VERSION=7",
                                 "SITE_URL=https://localhost", std::string("ADMIN_USER=") + kAdminUser,
                                 std::string("ADMIN_PASSWORD=") + kAdminPassword,
                                 // As deploy/ sets it: nginx on this machine names the client.
                                 "TRUSTED_PROXIES=127.0.0.1"});
    config.insert(config.end(), extra_config.begin(), extra_config.end());
    pair->Spawn(i);
  }
  for (size_t i = 0; i < 2; ++i) {
    if (!pair->WaitListening(i)) {
      return errors::Fail(errors::New("instance " + std::to_string(i) + " did not start: " + pair->Stderr(i)));
    }
  }
  return pair;
}

size_t BlogPair::IndexOf(uint16_t port) const {
  for (size_t i = 0; i < 2; ++i) {
    if (ports_[i] == port) return i;
  }
  return 2;
}

int BlogPair::Stop(size_t i, int timeout_ms) {
  if (!apps_[i]) return -1;
  apps_[i]->Signal(SIGTERM);
  return apps_[i]->WaitExit(timeout_ms);
}

void BlogPair::Spawn(size_t i) {
  apps_[i].reset();
  apps_[i] = std::make_unique<testnet::AppProcess>(testnet::AppOptions::WithConfig(configs_[i]));
}

}  // namespace deploytest

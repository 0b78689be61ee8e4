#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/db/database.h"
#include "tests/support/net/app_process.h"
#include "tests/support/net/http_client.h"
#include "tests/support/smtp/test_servers.h"

namespace apptest {

// The demo content as the blog's first run loads it (sql/demo.sql).
inline std::string DemoContent() {
  std::ifstream in(testnet::RequireEnv("TEST_REPO_ROOT") + "/sql/demo.sql");
  std::ostringstream demo;
  demo << in.rdbuf();
  return demo.str();
}

// The blog's binary over a fresh database of its own, sending its error
// reports to the plain test SMTP server under a recipient of its own.
class RunningBlogTest : public smtptest::ServersTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(smtptest::ServersTest::SetUp());
    auto database = testdb::Database::Create();
    ASSERT_TRUE(database.has_value()) << database.error().Message();
    database_ = std::move(*database);
    recipient_ = smtptest::UniqueRecipient("blog");
    port_ = testnet::FreePort();
  }

  std::vector<std::string> Config(const std::string& smtp_port) const {
    auto lines = testnet::DatabaseConfig(database_->Name());
    lines.insert(lines.end(), {"APP_PORT=" + std::to_string(port_), "SMTP_HOST=localhost", "SMTP_PORT=" + smtp_port,
                               "SMTP_USER=" + servers.user, "SMTP_PASSWORD=" + servers.password,
                               "ADMIN_EMAIL=" + recipient_});
    lines.insert(lines.end(), extra_config_.begin(), extra_config_.end());
    return lines;
  }

  // Starts (or restarts) the blog; an empty port sends mail to the plain server.
  void StartApp(std::string smtp_port = "", bool with_templates = true) {
    app_.reset();
    testnet::AppOptions options = testnet::AppOptions::WithConfig(Config(smtp_port.empty() ? servers.plainPort : smtp_port));
    options.with_templates = with_templates;
    options.own_web = own_web_;
    app_ = std::make_unique<testnet::AppProcess>(options);
    ASSERT_TRUE(app_->WaitListening(port_)) << app_->Stderr();
  }

  std::optional<smtptest::Received> Mail() const { return smtptest::FindMessage(servers, "plain", recipient_); }
  testnet::Response Page(const std::string& path) const { return testnet::Get(port_, path); }

  std::vector<std::string> extra_config_;  // lines added after the usual ones
  bool own_web_ = false;                   // web/ a folder of the root's own (see AppOptions)
  std::unique_ptr<testdb::Database> database_;
  std::unique_ptr<testnet::AppProcess> app_;
  std::string recipient_;
  uint16_t port_ = 0;
};

inline bool Has(const testnet::Response& page, std::string_view text) {
  return page.body.find(text) != std::string::npos;
}

}  // namespace apptest

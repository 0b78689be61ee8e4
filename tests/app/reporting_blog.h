#pragma once

// The blog as start-up wires it, here in the test's own process over a
// fresh test database, so that a test can choose where error reports are
// mailed, the mailer's time limits, the length of the reports' window and
// the clock that measures it, and routes of its own. Serves on a loopback
// port until destroyed, from cmd/app of the repository (where the templates
// resolve) as the working directory, which it restores.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "internal/app/app.h"
#include "internal/interfaces/clock.h"
#include "internal/services/config/report_limiter.h"
#include "lib/errors/error.h"
#include "lib/http/server.h"
#include "lib/smtp/smtp.h"
#include "tests/app/served_app.h"
#include "tests/support/db/database.h"
#include "tests/support/env/settings.h"

namespace apptest {

struct ReportingOptions {
  std::string smtpHost, smtpPort, smtpUser, smtpPassword, adminEmail;
  smtp::Options mailLimits;
  std::chrono::steady_clock::duration reportWindow = config::kReportWindow;
  interfaces::SteadyClock clock = interfaces::SteadyTime;  // measures the window
  std::function<void(http::Server&)> routes;               // added after the blog's own
};

class ReportingBlog final : public ServedApp {
 public:
  static errors::Result<std::unique_ptr<ReportingBlog>> Start(const ReportingOptions& options) {
    const char* root = std::getenv("TEST_REPO_ROOT");
    if (root == nullptr) return errors::Fail(errors::New("TEST_REPO_ROOT is unset: run the suite through scripts/test"));
    std::unique_ptr<ReportingBlog> blog(new ReportingBlog(std::filesystem::path(root) / "cmd" / "app"));

    auto database = testdb::Database::Create();
    if (!database) return errors::Fail(database.error());
    blog->database_ = std::move(*database);
    const testdb::Server server = blog->database_->Owner();
    testenv::Settings keys;
    keys.Set("DB_HOST", server.host)
        .Set("DB_PORT", server.port)
        .Set("DB_USER", server.user)
        .Set("DB_PASSWORD", server.password)
        .Set("DB_NAME", blog->database_->Name())
        .Set("SMTP_HOST", options.smtpHost)
        .Set("SMTP_PORT", options.smtpPort)
        .Set("SMTP_USER", options.smtpUser)
        .Set("SMTP_PASSWORD", options.smtpPassword)
        .Set("ADMIN_EMAIL", options.adminEmail);

    auto opened = blog->Open({.env = keys.Read(),
                              .steady_clock = options.clock,
                              .report_window = options.reportWindow,
                              .io_threads = 2,
                              .mail_limits = options.mailLimits,
                              .scheduled_publishing = false,
                              .routes = options.routes});
    if (!opened) return errors::Fail(opened.error());
    return blog;
  }

  ~ReportingBlog() override { Close(); }

 private:
  // Enters `folder` and goes back to where the test was when it goes.
  class WorkingDirectory {
   public:
    explicit WorkingDirectory(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
      std::filesystem::current_path(folder);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

   private:
    std::filesystem::path previous_;
  };

  explicit ReportingBlog(const std::filesystem::path& folder) : workingDirectory_(folder) {}

  WorkingDirectory workingDirectory_;
  std::unique_ptr<testdb::Database> database_;
};

}  // namespace apptest

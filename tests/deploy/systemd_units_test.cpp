// The units of deploy/systemd pass systemd-analyze verify (no running
// systemd needed), and deploy/report-failure, which the failure unit runs,
// mails the administrator through the blog's mail server when the
// configuration has one, with the blog's rule for credentials.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/deploy/command.h"
#include "tests/support/net/app_process.h"
#include "tests/support/smtp/test_servers.h"

namespace deploytest {
namespace {

namespace fs = std::filesystem;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Installed as the README says, but with the checkout and binary where the
// test finds them rather than under /opt/blog.
TEST(SystemdUnits, PassSystemdAnalyzeVerify) {
  const fs::path repo = testnet::RequireEnv("TEST_REPO_ROOT");
  TempDir dir;
  for (const auto& entry : fs::directory_iterator(repo / "deploy" / "systemd")) {
    std::string unit = ReadFile(entry.path());
    ReplaceAll(unit, "/opt/blog/build/cmd/app/app", testnet::RequireEnv("TEST_APP_BINARY"));
    ReplaceAll(unit, "/opt/blog", repo.string());
    WriteFile(dir.Path() / entry.path().filename(), unit);
  }
  std::vector<std::string> argv = {"systemd-analyze", "verify", "--man=no"};
  for (const char* unit : {"blog@8081.service", "blog-backup.service", "blog-backup.timer",
                           "blog-failure@blog-backup.service.service"}) {
    argv.push_back((dir.Path() / unit).string());
  }
  const CommandResult verified = RunCommand(argv);
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(verified.err, "");
}

class ReportFailureTest : public smtptest::ServersTest {};

TEST_F(ReportFailureTest, MailsTheAdministratorWhenTheBlogCanMail) {
  struct Case {
    const char* name;
    std::string host, port;
    bool with_smtp;
    int status;
    const char* says;
    bool mailed;
  };
  const Case cases[] = {
      {"mail server on this machine", "localhost", servers.plainPort, true, 0, "blog-backup.service failed", true},
      {"no mail settings", "", "", false, 0, "no mail about it", false},
      // The password would go in the clear to another machine: never sent.
      {"another machine without TLS", servers.notlsHost, servers.notlsPort, true, 1, "failed", false},
  };
  const fs::path script = fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / "deploy" / "report-failure";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string recipient = smtptest::UniqueRecipient("report-failure");
    std::string config = "APP_PORT=8081\nADMIN_EMAIL=" + recipient + "\n";
    if (c.with_smtp) {
      config += "SMTP_HOST=" + c.host + "\nSMTP_PORT=" + c.port + "\nSMTP_USER=" + servers.user +
                "\nSMTP_PASSWORD= " + servers.password + " \n";
    }
    WriteFile(dir.Path() / "blog.env", config);
    const CommandResult run = RunCommand({"env", "TMPDIR=" + dir.Path().string(), script.string(), "--config",
                                          (dir.Path() / "blog.env").string(), "blog-backup.service"},
                                         90000);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(servers.password), std::string::npos) << "the password was printed";

    const auto message = smtptest::FindMessage(servers, c.host == "localhost" ? "plain" : "notls", recipient);
    ASSERT_EQ(message.has_value(), c.mailed);
    if (message) {
      EXPECT_EQ(message->mailFrom, servers.user);
      EXPECT_EQ(message->rcptTo, std::vector<std::string>{recipient});
      EXPECT_NE(message->bytes.find("Subject: =?UTF-8?B?"), std::string::npos) << message->bytes;
      EXPECT_NE(message->bytes.find("blog-backup.service завершился с ошибкой"), std::string::npos)
          << message->bytes;
    }
  }
}

}  // namespace
}  // namespace deploytest

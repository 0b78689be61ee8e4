// Failed requests of the running blog: the error page with the error's own
// status, and the e-mail report for every internal failure.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/db/database.h"
#include "tests/support/net/app_process.h"
#include "tests/support/net/http_client.h"
#include "tests/support/smtp/test_servers.h"

namespace {

using testnet::AppOptions;
using testnet::AppProcess;

constexpr const char* kSubject = "Ошибка на сайте kvarcel.ru";

class ErrorPagesTest : public smtptest::ServersTest {
 protected:
  void SetUp() override {
    smtptest::ServersTest::SetUp();
    auto database = testdb::Database::Create();
    ASSERT_TRUE(database.has_value()) << database.error().Message();
    database_ = std::move(*database);
    recipient_ = smtptest::UniqueRecipient("errors");
    port_ = testnet::FreePort();
  }

  std::vector<std::string> Config(const std::string& smtp_port) {
    auto lines = testnet::DatabaseConfig(database_->Name());
    lines.insert(lines.end(), {"APP_PORT=" + std::to_string(port_), "SMTP_HOST=localhost", "SMTP_PORT=" + smtp_port,
                               "SMTP_USER=" + servers.user, "SMTP_PASSWORD=" + servers.password,
                               "ADMIN_EMAIL=" + recipient_});
    return lines;
  }

  std::unique_ptr<AppProcess> Start(const std::string& smtp_port, bool with_templates = true) {
    AppOptions options;
    options.config_lines = Config(smtp_port);
    options.with_templates = with_templates;
    auto app = std::make_unique<AppProcess>(options);
    EXPECT_TRUE(app->WaitListening(port_)) << app->Stderr();
    return app;
  }

  // The exact message the administrator gets for a failure.
  std::string Report(const std::string& text) const {
    return "To: " + recipient_ + "\r\nFrom: " + servers.user + "\r\nSubject: " + kSubject +
           "\r\nContent-Type: text/plain; charset=\"UTF-8\"\r\n\r\n" + text + "\r\n";
  }

  std::optional<smtptest::Received> Mail() const { return smtptest::FindMessage(servers, "plain", recipient_); }

  std::unique_ptr<testdb::Database> database_;
  std::string recipient_;
  uint16_t port_ = 0;
};

bool Shows(const testnet::Response& page, std::string_view text) {
  return page.body.find(text) != std::string::npos;
}

TEST_F(ErrorPagesTest, UnknownPathGivesTheNotFoundPageAndNoReport) {
  auto app = Start(servers.plainPort);
  testnet::Response page = testnet::Get(port_, "/no/such/page");
  EXPECT_EQ(page.status, 404);
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(Shows(page, "Страница не найдена"));
  EXPECT_TRUE(Shows(page, "Запрашиваемая вами страница не найдена"));
  EXPECT_TRUE(Shows(page, "404"));
  EXPECT_TRUE(Shows(page, "Кварцель - статьи про PHP, Go, алгоритмы"));
  EXPECT_FALSE(Mail().has_value());
}

struct FailureCase {
  const char* name;
  std::string raw_request;
  int status;
  const char* report_text;
};

TEST_F(ErrorPagesTest, InternalFailuresShow500AndMailOneReportEach) {
  const std::vector<FailureCase> cases = {
      {"method not allowed", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405,
       "Код: 405\r\nТекст: Method Not Allowed"},
      {"headers too large", "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(5000, 'a') + "\r\n\r\n", 431,
       "Код: 431\r\nТекст: Request Header Fields Too Large"},
      {"body too large", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 4194305\r\n\r\n", 413,
       "Код: 413\r\nТекст: Request Entity Too Large"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    recipient_ = smtptest::UniqueRecipient("failure");
    // The recipient is a setting: each case runs its own process.
    auto app = Start(servers.plainPort);
    testnet::Response page = testnet::SendRaw(port_, c.raw_request);
    EXPECT_EQ(page.status, c.status);
    EXPECT_TRUE(Shows(page, "Внутренняя ошибка сервера, идем исправлять..."));
    EXPECT_TRUE(Shows(page, "500"));
    auto mail = Mail();
    ASSERT_TRUE(mail.has_value());
    EXPECT_EQ(mail->bytes, Report(c.report_text));
    EXPECT_EQ(mail->mailFrom, servers.user);
    EXPECT_EQ(mail->rcptTo, std::vector<std::string>{recipient_});
  }
}

TEST_F(ErrorPagesTest, DatabaseFailureIsReportedWithTheDatabaseError) {
  auto app = Start(servers.plainPort);
  ASSERT_TRUE(database_->Exec("DROP TABLE article").has_value());
  testnet::Response page = testnet::Get(port_, "/");
  EXPECT_EQ(page.status, 500);
  EXPECT_TRUE(Shows(page, "Внутренняя ошибка"));
  auto mail = Mail();
  ASSERT_TRUE(mail.has_value());
  EXPECT_NE(mail->bytes.find("Код: 500\r\nТекст: Error 1146"), std::string::npos) << mail->bytes;
  EXPECT_NE(mail->bytes.find("article"), std::string::npos) << mail->bytes;
}

TEST_F(ErrorPagesTest, MailServerDownStillSendsThePageAndLogsOneLine) {
  const std::string nobody = std::to_string(testnet::FreePort());
  auto app = Start(nobody);
  testnet::Response page = testnet::Request(port_, "POST", "/");
  EXPECT_EQ(page.status, 405);
  EXPECT_TRUE(Shows(page, "Внутренняя ошибка"));
  const std::string log = app->Stderr();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find(nobody), std::string::npos) << log;
}

TEST_F(ErrorPagesTest, MissingTemplatesLeaveOnlyThePlainFallback) {
  auto app = Start(servers.plainPort, false);
  EXPECT_EQ(app->Stdout().rfind("views: ", 0), 0u) << app->Stdout();
  for (const char* path : {"/", "/nothing-here", "/tag/go", "/article/x"}) {
    testnet::Response page = testnet::Get(port_, path);
    EXPECT_EQ(page.status, 500) << path;
    EXPECT_EQ(page.body, "Internal Server Error") << path;
  }
}

}  // namespace

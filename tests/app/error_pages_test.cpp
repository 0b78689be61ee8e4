// Failed requests of the running blog: the error page with the error's own
// status, and the e-mail report for every internal failure.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/running_blog.h"

namespace {

constexpr const char* kSubject = "Ошибка на сайте kvarcel.ru";

class ErrorPagesTest : public apptest::RunningBlogTest {
 protected:
  // The exact message the administrator gets for a failure.
  std::string Report(const std::string& text) const {
    return "To: " + recipient_ + "\r\nFrom: " + servers.user + "\r\nSubject: " + kSubject +
           "\r\nContent-Type: text/plain; charset=\"UTF-8\"\r\n\r\n" + text + "\r\n";
  }
};

using apptest::Has;

TEST_F(ErrorPagesTest, UnknownPathGivesTheNotFoundPageAndNoReport) {
  StartApp();
  testnet::Response page = Page("/no/such/page");
  EXPECT_EQ(page.status, 404);
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(Has(page, "Страница не найдена"));
  EXPECT_TRUE(Has(page, "Запрашиваемая вами страница не найдена"));
  EXPECT_TRUE(Has(page, "404"));
  EXPECT_TRUE(Has(page, "Кварцель - статьи про PHP, Go, алгоритмы"));
  // Other methods on a path no route has are not found either.
  testnet::Response post = testnet::Request(port_, "POST", "/wp-login.php", {}, "log=admin");
  EXPECT_EQ(post.status, 404);
  EXPECT_TRUE(Has(post, "Страница не найдена"));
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
    StartApp();
    testnet::Response page = testnet::SendRaw(port_, c.raw_request);
    EXPECT_EQ(page.status, c.status);
    EXPECT_TRUE(Has(page, "Внутренняя ошибка сервера, идем исправлять..."));
    EXPECT_TRUE(Has(page, "500"));
    auto mail = Mail();
    ASSERT_TRUE(mail.has_value());
    EXPECT_EQ(mail->bytes, Report(c.report_text));
    EXPECT_EQ(mail->mailFrom, servers.user);
    EXPECT_EQ(mail->rcptTo, std::vector<std::string>{recipient_});
  }
}

TEST_F(ErrorPagesTest, DatabaseFailureIsReportedWithTheDatabaseError) {
  StartApp();
  ASSERT_TRUE(database_->Exec("DROP TABLE article").has_value());
  testnet::Response page = Page("/");
  EXPECT_EQ(page.status, 500);
  EXPECT_TRUE(Has(page, "Внутренняя ошибка"));
  auto mail = Mail();
  ASSERT_TRUE(mail.has_value());
  EXPECT_NE(mail->bytes.find("Код: 500\r\nТекст: Error 1146"), std::string::npos) << mail->bytes;
  EXPECT_NE(mail->bytes.find("article"), std::string::npos) << mail->bytes;
}

TEST_F(ErrorPagesTest, MailServerDownStillSendsThePageAndLogsOneLine) {
  const std::string nobody = std::to_string(testnet::FreePort());
  StartApp(nobody);
  testnet::Response page = testnet::Request(port_, "POST", "/");
  EXPECT_EQ(page.status, 405);
  EXPECT_TRUE(Has(page, "Внутренняя ошибка"));
  EXPECT_TRUE(app_->StderrShows(" was not mailed: ")) << app_->Stderr();
  const std::string log = testnet::WithoutStartLine(app_->Stderr());
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  // The line names the failure, then why its report was not sent.
  EXPECT_NE(log.find("error 405 \"Method Not Allowed\" was not mailed: "), std::string::npos) << log;
  EXPECT_NE(log.find(nobody), std::string::npos) << log;
}

// The page views and the XML documents read one folder: its absence is said once.
TEST_F(ErrorPagesTest, MissingTemplatesLeaveOnlyThePlainFallback) {
  StartApp("", false);
  const std::string out = app_->Stdout();
  EXPECT_EQ(out.rfind("views: ", 0), 0u) << out;
  EXPECT_NE(out.find("internal/templates"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_TRUE(out.ends_with('\n')) << out;
  for (const char* path : {"/", "/nothing-here", "/tag/go", "/article/x"}) {
    testnet::Response page = Page(path);
    EXPECT_EQ(page.status, 500) << path;
    EXPECT_EQ(page.body, "Internal Server Error") << path;
  }
}

// With the folder there and only the feed's template broken, the pages load
// and the documents' own failure is the one line.
TEST_F(ErrorPagesTest, ABrokenXmlTemplateIsTheOnlyViewsLine) {
  testnet::AppOptions options = testnet::AppOptions::WithConfig(Config(servers.plainPort));
  options.with_templates = false;
  // Run from the blog's working folder, two below the root, just before the binary.
  options.wrapper = {"sh", "-c",
                     "cp -R \"$TEST_REPO_ROOT/internal/templates\" ../../internal/templates && "
                     "printf '{{ if .x }}' > ../../internal/templates/feed.xml && exec \"$@\"",
                     "sh"};
  app_ = std::make_unique<testnet::AppProcess>(options);
  ASSERT_TRUE(app_->WaitListening(port_)) << app_->Stderr();
  const std::string out = app_->Stdout();
  EXPECT_EQ(out.rfind("views: ", 0), 0u) << out;
  EXPECT_NE(out.find("feed.xml"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(Page("/").status, 200);
  EXPECT_EQ(Page("/feed.xml").status, 500);
}

}  // namespace

// The bounds on error reports, over real HTTP with a real SMTP server: a
// flood of one failure mails thirty reports and, when the window ends with
// no further failure, one summary that counts the rest; failures of
// different kinds mail one report each. The window is measured by a clock
// the test moves ahead, so that it ends without waiting a minute.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "internal/services/config/report_limiter.h"
#include "internal/services/config/report_sender.h"
#include "lib/http/context.h"
#include "tests/app/captured_stderr.h"
#include "tests/app/reporting_blog.h"
#include "tests/support/clock/moved_clock.h"
#include "tests/support/net/http_client.h"
#include "tests/support/smtp/test_servers.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kWindow = config::kReportWindow;
constexpr const char* kNotAllowed = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
// Long enough for the sender to look at its clock after it moved.
constexpr auto kSenderLooks = config::ReportSender::kLongestWait + milliseconds(500);

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

class ReportLimitsTest : public smtptest::ServersTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(smtptest::ServersTest::SetUp());
    if (HasFatalFailure()) return;
    recipient_ = smtptest::UniqueRecipient("limits");
    apptest::ReportingOptions options;
    options.smtpHost = "127.0.0.1";
    options.smtpPort = servers.plainPort;
    options.smtpUser = servers.user;
    options.smtpPassword = servers.password;
    options.adminEmail = recipient_;
    options.reportWindow = kWindow;
    options.clock = clock_.Clock();
    // Internal failures with a text of the test's choice.
    options.routes = [](http::Server& server) {
      server.Get("/fail/:n", [](http::Context& ctx) -> errors::Result<> {
        return errors::Fail(errors::New("failure " + std::string(ctx.Params("n"))));
      });
    };
    auto blog = apptest::ReportingBlog::Start(options);
    ASSERT_TRUE(blog.has_value()) << blog.error().Message();
    blog_ = std::move(*blog);
  }

  // The exact message the administrator gets with `text`.
  std::string Mail(const std::string& text) const {
    return "To: " + recipient_ + "\r\nFrom: " + servers.user + "\r\nSubject: Ошибка на сайте kvarcel.ru" +
           "\r\nContent-Type: text/plain; charset=\"UTF-8\"\r\n\r\n" + text + "\r\n";
  }

  std::vector<std::string> Mails() const {
    std::vector<std::string> bytes;
    for (const auto& received : smtptest::FindMessages(servers, "plain", recipient_)) bytes.push_back(received.bytes);
    return bytes;
  }

  milliseconds SinceByWindowClock(Clock::time_point start) const {
    return std::chrono::duration_cast<milliseconds>(clock_.Now() - start);
  }

  testclock::MovedClock<Clock> clock_;  // before the blog, which reads it
  std::string recipient_;
  std::unique_ptr<apptest::ReportingBlog> blog_;
};

TEST_F(ReportLimitsTest, AFloodMailsThirtyReportsAndOneSummaryOfTheRest) {
  constexpr int kRequests = 1000, kClients = 10;
  const std::string report = Mail("Код: 405\r\nТекст: Method Not Allowed");
  const int counted = kRequests - config::kReportsAlikePerWindow;
  const std::string summary =
      Mail("Код: 405\r\nТекст: Method Not Allowed\r\nповторов за минуту: " + std::to_string(counted));

  apptest::CapturedStderr log;
  const Clock::time_point start = clock_.Now();
  std::vector<std::future<int>> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.push_back(std::async(std::launch::async, [this] {
      int errorPages = 0;  // answered 405 with the internal-failure page
      testnet::Connection connection(blog_->Port());
      for (int i = 0; i < kRequests / kClients; ++i) {
        connection.SendRaw(kNotAllowed);
        testnet::Response page = connection.Read();
        if (page.status == 405 && page.body.find("Внутренняя ошибка") != std::string::npos) ++errorPages;
      }
      return errorPages;
    }));
  }
  int errorPages = 0;
  for (auto& client : clients) errorPages += client.get();
  const milliseconds burst = SinceByWindowClock(start);
  EXPECT_EQ(errorPages, kRequests);
  // The counts below hold for a flood that fits in one window.
  ASSERT_LT(burst, kWindow) << "the requests took longer than one window";
  EXPECT_EQ(Mails(), std::vector<std::string>(config::kReportsAlikePerWindow, report))
      << "the summary left before its window ended";

  // No failure comes any more; the summary still leaves when the window ends.
  clock_.MoveAhead(std::chrono::duration_cast<milliseconds>(kWindow));
  const Clock::time_point moved = Clock::now();
  std::vector<std::string> mails;
  while (Since(moved) < kSenderLooks + milliseconds(5000)) {
    mails = Mails();
    if (mails.size() > static_cast<size_t>(config::kReportsAlikePerWindow)) break;
    std::this_thread::sleep_for(milliseconds(50));
  }
  const milliseconds summarised = SinceByWindowClock(start);
  std::vector<std::string> expected(config::kReportsAlikePerWindow, report);
  expected.push_back(summary);
  EXPECT_EQ(mails, expected);
  EXPECT_GE(summarised, kWindow) << "the summary left before its window ended";
  const std::string lines = log.Stop();
  // The mailed reports are a line each; the counted ones one line in all,
  // with their count, when their window ends.
  EXPECT_EQ(apptest::Occurrences(lines, "error 405 \"Method Not Allowed\" was counted, not mailed, " +
                                            std::to_string(counted) + " times this minute\n"),
            1u)
      << lines;
  EXPECT_EQ(apptest::Occurrences(lines, "error 405 \"Method Not Allowed\"\n"),
            static_cast<size_t>(config::kReportsAlikePerWindow));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), config::kReportsAlikePerWindow + 1) << lines.substr(0, 2000);

  // The next failure opens a new window: it is mailed again, at once.
  EXPECT_EQ(testnet::SendRaw(blog_->Port(), kNotAllowed).status, 405);
  expected.push_back(report);
  EXPECT_EQ(Mails(), expected);
  std::cout << "1000 failing requests answered in " << burst.count() << " ms; the summary arrived after "
            << summarised.count() << " ms by the window's clock, " << Since(moved).count()
            << " ms after it was moved to the window's end\n";
}

TEST_F(ReportLimitsTest, DifferentFailuresMailOneReportEach) {
  struct Failure {
    std::string request;
    int status;
    std::string report;
  };
  std::vector<Failure> failures = {
      {kNotAllowed, 405, "Код: 405\r\nТекст: Method Not Allowed"},
      {"GET / HTTP/1.1\r\nHost: x\r\nno colon here\r\n\r\n", 400, "Код: 400\r\nТекст: Bad Request"},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 4194305\r\n\r\n", 413,
       "Код: 413\r\nТекст: Request Entity Too Large"},
      {"GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(5000, 'a') + "\r\n\r\n", 431,
       "Код: 431\r\nТекст: Request Header Fields Too Large"},
  };
  for (int n = 1; failures.size() < 10; ++n) {
    failures.push_back({"GET /fail/" + std::to_string(n) + " HTTP/1.1\r\nHost: x\r\n\r\n", 500,
                        "Код: 500\r\nТекст: failure " + std::to_string(n)});
  }

  apptest::CapturedStderr log;
  std::vector<std::string> expected;
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.report);
    testnet::Response page = testnet::SendRaw(blog_->Port(), failure.request);
    EXPECT_EQ(page.status, failure.status);
    EXPECT_NE(page.body.find("Внутренняя ошибка"), std::string::npos);
    expected.push_back(Mail(failure.report));
  }
  EXPECT_EQ(Mails(), expected);  // each mailed while its request waited

  // The window ends with nothing counted: no summary follows.
  clock_.MoveAhead(std::chrono::duration_cast<milliseconds>(kWindow));
  std::this_thread::sleep_for(kSenderLooks);
  EXPECT_EQ(Mails(), expected);
  // One line each, mailed as they were.
  const std::string lines = log.Stop();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), static_cast<long>(failures.size())) << lines;
  EXPECT_NE(lines.find("error 413 \"Request Entity Too Large\"\n"), std::string::npos) << lines;
}

}  // namespace

// Many failing requests at once while the mail server accepts and never
// answers: each request whose report is mailed waits for its own report only,
// however many fail together; those past the limits on reports are answered
// at once; and pages from the cache keep coming at once meanwhile.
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
#include "tests/app/captured_stderr.h"
#include "tests/app/reporting_blog.h"
#include "tests/support/clock/moved_clock.h"
#include "tests/support/net/http_client.h"
#include "tests/support/smtp/test_servers.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kMailLimit{2000};
// Ended by moving its clock, once every failing request is answered.
constexpr auto kWindow = config::kReportWindow;
constexpr int kFailing = 100;  // half of each kind: more than are mailed of a kind per window
static_assert(kFailing / 2 > config::kReportsAlikePerWindow && kFailing <= config::kReportsPerWindow);
constexpr int kMailed = 2 * config::kReportsAlikePerWindow;

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

class ReportFloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apptest::ReportingOptions options;
    options.smtpHost = "127.0.0.1";
    options.smtpPort = silent_.Port();
    options.smtpUser = "blog@example.test";
    options.smtpPassword = "secret";
    options.adminEmail = "admin@example.test";
    options.mailLimits.connectTimeout = kMailLimit;
    options.mailLimits.replyTimeout = kMailLimit;
    options.reportWindow = kWindow;
    options.clock = clock_.Clock();
    auto blog = apptest::ReportingBlog::Start(options);
    ASSERT_TRUE(blog.has_value()) << blog.error().Message();
    blog_ = std::move(*blog);
    port_ = blog_->Port();
  }

  testclock::MovedClock<Clock> clock_;  // before the blog, which reads it
  smtptest::Listener silent_;           // accepts every connection, never says a word
  std::unique_ptr<apptest::ReportingBlog> blog_;
  uint16_t port_ = 0;
};

struct Answer {
  int status = 0;
  milliseconds after{0};
  bool errorPage = false;
};

TEST_F(ReportFloodTest, EveryFailingRequestWaitsOnlyForItsOwnReport) {
  ASSERT_EQ(testnet::Get(port_, "/").status, 200);  // the main page is in the cache from now on

  struct Failure {
    std::string request;
    int status;
  };
  const Failure failures[] = {
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 405},  // refused by the chain
      {"GET / HTTP/1.1\r\nHost: x\r\nno colon here\r\n\r\n", 400},       // cannot be read at all
  };
  apptest::CapturedStderr log;
  const Clock::time_point start = Clock::now();
  std::vector<std::future<Answer>> failing;
  for (int i = 0; i < kFailing; ++i) {
    failing.push_back(std::async(std::launch::async, [&, i] {
      testnet::Response page = testnet::SendRaw(port_, failures[i % 2].request);
      return Answer{page.status, Since(start), page.body.find("Внутренняя ошибка") != std::string::npos};
    }));
  }

  // Once they are all in, and short of the mail limit, while every failing
  // request still waits.
  std::this_thread::sleep_for(milliseconds(300));
  testnet::Connection reader(port_);
  ASSERT_TRUE(reader.Connected());
  milliseconds slowestPage{0};
  int pages = 0;
  while (Since(start) < kMailLimit - milliseconds(500)) {
    const Clock::time_point asked = Clock::now();
    reader.SendRaw("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    testnet::Response page = reader.Read();
    ASSERT_EQ(page.status, 200);
    slowestPage = std::max(slowestPage, Since(asked));
    ++pages;
    std::this_thread::sleep_for(milliseconds(10));
  }

  milliseconds last{0};
  int waited = 0, atOnce = 0;
  for (int i = 0; i < kFailing; ++i) {
    Answer answer = failing[i].get();
    SCOPED_TRACE("request " + std::to_string(i));
    EXPECT_EQ(answer.status, failures[i % 2].status);
    EXPECT_TRUE(answer.errorPage);
    if (answer.after >= kMailLimit) ++waited;
    if (answer.after < kMailLimit / 2) ++atOnce;
    last = std::max(last, answer.after);
  }
  // The window ends; its summary is still being mailed when the log stops.
  clock_.MoveAhead(std::chrono::duration_cast<milliseconds>(kWindow));
  std::this_thread::sleep_for(config::ReportSender::kLongestWait + milliseconds(500));
  const std::string lines = log.Stop();
  std::cout << "failing requests: " << atOnce << " answered at once, " << waited
            << " after their report's mail limit, the last after " << last.count() << " ms; " << pages
            << " cached pages meanwhile, the slowest in " << slowestPage.count() << " ms\n";

  // A request whose report is mailed waits for it to fail at the mail limit,
  // and no longer; one whose report is only counted does not wait at all.
  EXPECT_EQ(waited, kMailed);
  EXPECT_EQ(atOnce, kFailing - kMailed);
  EXPECT_LT(last, kMailLimit + milliseconds(1000));
  EXPECT_LT(slowestPage, milliseconds(100));
  EXPECT_GE(pages, 40);
  EXPECT_EQ(apptest::Occurrences(lines, "was not mailed: smtp: no reply from the server within 2 s\n"),
            static_cast<size_t>(kMailed))
      << lines;
  // The reports only counted are one line per kind, when the window ends.
  for (const char* kind : {"error 405 \"Method Not Allowed\"", "error 400 \"Bad Request\""}) {
    EXPECT_EQ(apptest::Occurrences(lines, std::string(kind) + " was counted, not mailed, " +
                                              std::to_string(kFailing / 2 - config::kReportsAlikePerWindow) +
                                              " times this minute\n"),
              1u)
        << lines;
  }
  EXPECT_EQ(apptest::Occurrences(lines, "was counted"), 2u) << lines;
}

}  // namespace

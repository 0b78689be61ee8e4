// The administration's password check over HTTP, with the blog's own
// wiring and a clock the test moves: distinct loopback addresses are
// distinct clients.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/encoding/base64.h"
#include "tests/internal/services/handler/in_process_blog.h"
#include "tests/support/net/http_client.h"

namespace {

namespace fs = std::filesystem;
using handler_test::InProcessBlog;
using Settings = std::vector<std::pair<std::string, std::string>>;

const std::string kRight = "Authorization: Basic " + encoding::Base64Encode(std::string(InProcessBlog::kAdminUser) +
                                                                             ":" + InProcessBlog::kAdminPassword);
const std::string kWrong =
    "Authorization: Basic " + encoding::Base64Encode(std::string(InProcessBlog::kAdminUser) + ":guess");

std::string RequestBytes(const std::vector<std::string>& headers, const char* path = "/admin") {
  std::string raw = std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const std::string& header : headers) raw += header + "\r\n";
  return raw + "\r\n";
}

class GuardOverHttpTest : public testing::Test {
 protected:
  void StartBlog(const Settings& settings = {}) {
    const char* root = std::getenv("TEST_REPO_ROOT");
    ASSERT_NE(root, nullptr) << "TEST_REPO_ROOT is unset: run the suite through scripts/test";
    fs::current_path(fs::path(root) / "cmd" / "app");  // where the templates resolve
    auto database = testdb::Database::Create();
    ASSERT_TRUE(database) << database.error().Message();
    database_ = std::move(*database);
    auto blog = InProcessBlog::Start(*database_, [this] { return now_.load(); }, cache::kDefaultMaxBytes, true,
                                     settings);
    ASSERT_TRUE(blog) << blog.error().Message();
    blog_ = std::move(*blog);
  }

  // One request on a fresh connection from the loopback address `from`.
  testnet::Response From(const char* from, const std::vector<std::string>& headers, const char* path = "/admin") {
    testnet::Connection connection(blog_->Port(), from);
    EXPECT_TRUE(connection.Connected()) << from;
    connection.SendRaw(RequestBytes(headers, path));
    return connection.Read();
  }

  // `count` wrong guesses from `from`; how many got 401 before the first other answer, and that answer.
  std::pair<int, testnet::Response> GuessUntilRefused(const char* from, int count,
                                                      const std::vector<std::string>& more = {}) {
    std::vector<std::string> headers = more;
    headers.push_back(kWrong);
    testnet::Connection connection(blog_->Port(), from);
    EXPECT_TRUE(connection.Connected()) << from;
    int refused = 0;
    for (int i = 0; i < count; ++i) {
      connection.SendRaw(RequestBytes(headers));
      testnet::Response answer = connection.Read();
      if (answer.status != 401) return {refused, answer};
      ++refused;
    }
    return {refused, {}};
  }

  static void ExpectLockedOut(const testnet::Response& answer, const char* retry_after) {
    EXPECT_EQ(answer.status, 429);
    EXPECT_EQ(answer.Header("Retry-After"), retry_after);
    EXPECT_FALSE(answer.HasHeader("WWW-Authenticate"));
    // The administration's own headers, as on every answer below /admin.
    EXPECT_EQ(answer.Header("Cache-Control"), "no-store");
    EXPECT_EQ(answer.Header("X-Frame-Options"), "DENY");
    EXPECT_NE(answer.body.find("Слишком много неверных паролей"), std::string::npos) << answer.body;
  }

  std::atomic<std::time_t> now_{1'700'000'000};
  std::unique_ptr<testdb::Database> database_;
  std::unique_ptr<InProcessBlog> blog_;
};

TEST_F(GuardOverHttpTest, WrongGuessesLockTheirClientOutForLongerEachTimeAndNoOneElse) {
  StartBlog();
  auto [refused, answer] = GuessUntilRefused("127.0.0.2", 40);
  EXPECT_EQ(refused, 30);
  ExpectLockedOut(answer, "60");

  // Meanwhile the author, from another address, is let in; the locked-out
  // address is refused whatever it sends.
  EXPECT_EQ(From("127.0.0.3", {kRight}).status, 200);
  now_ += 20;
  ExpectLockedOut(From("127.0.0.2", {kRight}), "40");
  ExpectLockedOut(From("127.0.0.2", {}), "40");
  // Paths the front would route elsewhere never reach the check.
  EXPECT_EQ(From("127.0.0.2", {kWrong}, "/admin/..").status, 400);

  // The minute over, the right password passes and guessing starts afresh;
  // the second lockout lasts two minutes, the third four.
  now_ += 40;
  EXPECT_EQ(From("127.0.0.2", {kRight}).status, 200);
  for (const char* expected : {"120", "240"}) {
    SCOPED_TRACE(expected);
    auto [again, locked] = GuessUntilRefused("127.0.0.2", 40);
    EXPECT_EQ(again, 30);
    ExpectLockedOut(locked, expected);
    now_ += std::atoi(expected) - 1;
    ExpectLockedOut(From("127.0.0.2", {kRight}), "1");
    now_ += 1;
    EXPECT_EQ(From("127.0.0.2", {kRight}).status, 200);
  }
  EXPECT_EQ(From("127.0.0.3", {kRight}).status, 200);
}

TEST_F(GuardOverHttpTest, TheRightPasswordAndMissingCredentialsAreNeverCounted) {
  StartBlog();
  {
    testnet::Connection author(blog_->Port(), "127.0.0.4");
    ASSERT_TRUE(author.Connected());
    int passed = 0;
    for (int i = 0; i < 150; ++i) {
      author.SendRaw(RequestBytes({kRight}));
      passed += author.Read().status == 200;
    }
    EXPECT_EQ(passed, 150);
  }
  {
    testnet::Connection browser(blog_->Port(), "127.0.0.5");
    ASSERT_TRUE(browser.Connected());
    int challenged = 0;
    for (int i = 0; i < 100; ++i) {
      browser.SendRaw(RequestBytes({}));
      const testnet::Response answer = browser.Read();
      challenged += answer.status == 401 && answer.Header("WWW-Authenticate") == "basic realm=Restricted";
    }
    EXPECT_EQ(challenged, 100);
  }
  // Neither left a failure behind: each address still has its 30.
  for (const char* from : {"127.0.0.4", "127.0.0.5"}) {
    EXPECT_EQ(GuessUntilRefused(from, 40).first, 30) << from;
  }
}

TEST_F(GuardOverHttpTest, WithoutTrustedProxiesXForwardedForChangesNothing) {
  StartBlog();
  auto [refused, answer] = GuessUntilRefused("127.0.0.6", 40, {"X-Forwarded-For: 203.0.113.1"});
  EXPECT_EQ(refused, 30);
  ExpectLockedOut(answer, "60");
  ExpectLockedOut(From("127.0.0.6", {kRight, "X-Forwarded-For: 203.0.113.2"}), "60");
  EXPECT_EQ(From("127.0.0.7", {kRight, "X-Forwarded-For: 127.0.0.6"}).status, 200);
}

TEST_F(GuardOverHttpTest, BehindATrustedProxyTheClientIsTheAddressItForwards) {
  StartBlog({{"TRUSTED_PROXIES", "127.0.0.8, 127.0.0.9"}, {"LOGIN_FAILURES_PER_MINUTE", "5"}});
  auto [refused, answer] = GuessUntilRefused("127.0.0.8", 10, {"X-Forwarded-For: 198.51.100.1, 203.0.113.1"});
  EXPECT_EQ(refused, 5);
  ExpectLockedOut(answer, "60");
  // The same client through the other proxy; another client through the same one.
  ExpectLockedOut(From("127.0.0.9", {kRight, "X-Forwarded-For: 203.0.113.1"}), "60");
  EXPECT_EQ(From("127.0.0.8", {kRight, "X-Forwarded-For: 203.0.113.1, 203.0.113.2"}).status, 200);
  // A peer that is no proxy speaks for itself.
  EXPECT_EQ(From("127.0.0.10", {kRight, "X-Forwarded-For: 203.0.113.1"}).status, 200);
}

TEST_F(GuardOverHttpTest, ALimitOfZeroLeavesThePasswordCheckAlone) {
  StartBlog({{"LOGIN_FAILURES_PER_MINUTE", "0"}});
  EXPECT_EQ(GuessUntilRefused("127.0.0.11", 100).first, 100);
  EXPECT_EQ(From("127.0.0.11", {kRight}).status, 200);
}

}  // namespace

// The blog's binary started for real: command line, start-up failures, and
// what it serves before any page exists.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "tests/support/net/app_process.h"
#include "tests/support/net/http_client.h"

namespace {

using testnet::AppOptions;
using testnet::AppProcess;

// "YYYY/MM/DD HH:MM:SS " then the message, one line.
const std::regex kLogLine(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} .+\n)");

std::vector<std::string> WorkingConfig(uint16_t port) {
  auto lines = testnet::DatabaseConfig(testnet::RequireEnv("TEST_DB_NAME"));
  lines.push_back("APP_PORT=" + std::to_string(port));
  return lines;
}

TEST(CommandLine, HelpExitsZeroWithUsage) {
  for (const char* flag : {"-h", "-help"}) {
    AppProcess app(AppOptions::WithArgs({flag}));
    EXPECT_EQ(app.WaitExit(), 0) << flag;
    EXPECT_NE(app.Stderr().find("-config"), std::string::npos);
    EXPECT_NE(app.Stderr().find("path to .env config"), std::string::npos);
    EXPECT_NE(app.Stderr().find("../../config/.env"), std::string::npos);
  }
}

TEST(CommandLine, BadOptionsExitTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-port", "80"}, std::vector<std::string>{"-config"}}) {
    AppProcess app(AppOptions::WithArgs(args));
    EXPECT_EQ(app.WaitExit(), 2) << args[0];
    EXPECT_NE(app.Stderr().find("Usage"), std::string::npos);
  }
}

struct FailureCase {
  const char* name;
  std::vector<std::string> config;
  const char* message_part;
};

TEST(Startup, FailuresEndWithOneFatalLineAndNeverListen) {
  const uint16_t port = testnet::FreePort();
  const uint16_t dead_port = testnet::FreePort();
  const std::string secret = "s3cret-Pass";
  auto with = [&](std::vector<std::string> lines) {
    lines.push_back("APP_PORT=" + std::to_string(port));
    return lines;
  };
  const std::string host = testnet::RequireEnv("TEST_DB_HOST");
  const std::string db_port = testnet::RequireEnv("TEST_DB_PORT");
  const std::string user = testnet::RequireEnv("TEST_DB_USER");
  const std::vector<FailureCase> cases = {
      {"database down",
       with({"DB_HOST=127.0.0.1", "DB_PORT=" + std::to_string(dead_port), "DB_USER=" + user,
             "DB_PASSWORD=" + secret, "DB_NAME=x"}),
       "Can't connect"},
      {"login refused",
       with({"DB_HOST=" + host, "DB_PORT=" + db_port, "DB_USER=" + user, "DB_PASSWORD=" + secret, "DB_NAME=x"}),
       "Access denied"},
      {"no such database",
       with({"DB_HOST=" + host, "DB_PORT=" + db_port, "DB_USER=" + user,
             "DB_PASSWORD=" + testnet::RequireEnv("TEST_DB_PASSWORD"), "DB_NAME=no_such_db_here"}),
       "no_such_db_here"},
      {"line too long", with({"DB_NAME=" + std::string(70000, 'x')}), "token too long"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppProcess app(AppOptions::WithConfig(c.config));
    EXPECT_FALSE(app.WaitListening(port));
    EXPECT_EQ(app.WaitExit(), 1);
    const std::string err = app.Stderr();
    EXPECT_TRUE(std::regex_match(err, kLogLine)) << err;
    EXPECT_NE(err.find(c.message_part), std::string::npos) << err;
    EXPECT_EQ(err.find(secret), std::string::npos) << "the password leaked: " << err;
  }
}

TEST(Startup, MissingConfigFileIsFatal) {
  AppProcess app(AppOptions::WithArgs({"-config", "/nonexistent/blog.env"}));
  EXPECT_EQ(app.WaitExit(), 1);
  EXPECT_TRUE(std::regex_match(app.Stderr(), kLogLine)) << app.Stderr();
  EXPECT_NE(app.Stderr().find("open /nonexistent/blog.env: No such file or directory"), std::string::npos);
}

TEST(Startup, DefaultConfigPathIsRelativeToTheWorkingFolder) {
  const uint16_t port = testnet::FreePort();
  // No -config: the process reads ../../config/.env from cmd/app.
  AppOptions options = AppOptions::WithConfig(WorkingConfig(port));
  options.args = {"stray-argument"};
  AppProcess app(options);
  EXPECT_TRUE(app.WaitListening(port)) << app.Stderr();
}

TEST(Startup, PortInUseIsFatal) {
  const uint16_t port = testnet::FreePort();
  AppProcess first(AppOptions::WithConfig(WorkingConfig(port)));
  ASSERT_TRUE(first.WaitListening(port)) << first.Stderr();
  AppProcess second(AppOptions::WithConfig(WorkingConfig(port)));
  EXPECT_EQ(second.WaitExit(), 1);
  EXPECT_TRUE(std::regex_match(second.Stderr(), kLogLine)) << second.Stderr();
  EXPECT_NE(second.Stderr().find("Address already in use"), std::string::npos) << second.Stderr();
}

// With every descriptor in use, connections wait in the backlog; once
// clients leave, the server accepts again.
TEST(Startup, KeepsAcceptingAfterDescriptorsRunOut) {
  const uint16_t port = testnet::FreePort();
  AppOptions options = AppOptions::WithConfig(WorkingConfig(port));
  options.wrapper = {"prlimit", "--nofile=64:64"};
  AppProcess app(options);
  ASSERT_TRUE(app.WaitListening(port)) << app.Stderr();
  {
    std::vector<std::unique_ptr<testnet::Connection>> crowd;
    for (int i = 0; i < 120; ++i) crowd.push_back(std::make_unique<testnet::Connection>(port));
    crowd.back()->SendRaw("GET /robots.txt HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  testnet::Response response = testnet::Get(port, "/robots.txt");
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(app.Running());
}

// At the descriptor limit a new client is still served at once: the server
// makes room by closing the connection that has waited longest for its next
// request, never one whose request is under way. With one core there is one
// event loop, which gives way one connection at a time.
TEST(Startup, ServesANewClientAtTheDescriptorLimit) {
  using std::chrono::steady_clock;
  const std::vector<std::vector<std::string>> cpu_choices = {{}, {"taskset", "-c", "0"}};
  for (const std::vector<std::string>& cpus : cpu_choices) {
    SCOPED_TRACE(cpus.empty() ? "every core" : "one core");
    const uint16_t port = testnet::FreePort();
    AppOptions options = AppOptions::WithConfig(WorkingConfig(port));
    options.wrapper = {"prlimit", "--nofile=64:64"};
    options.wrapper.insert(options.wrapper.end(), cpus.begin(), cpus.end());
    AppProcess app(options);
    ASSERT_TRUE(app.WaitListening(port)) << app.Stderr();

    testnet::Connection under_way(port);
    under_way.SendRaw("GET /css/site.css HTTP/1.1\r\nHost: x\r\n");  // the empty line is still to come
    testnet::Connection longest_idle(port);
    longest_idle.SendRaw("GET /robots.txt HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_EQ(longest_idle.Read().status, 200);
    // Far more idle connections than the descriptors left.
    std::vector<std::unique_ptr<testnet::Connection>> crowd;
    for (int i = 0; i < 150; ++i) crowd.push_back(std::make_unique<testnet::Connection>(port));

    // The file it asks for needs a descriptor of its own.
    const auto start = steady_clock::now();
    testnet::Response newcomer = testnet::Get(port, "/css/site.css");
    EXPECT_EQ(newcomer.status, 200);
    EXPECT_EQ(newcomer.Header("Content-Type"), "text/css; charset=utf-8");
    EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(2));

    // Closed by the server, not left to time out.
    const auto read_start = steady_clock::now();
    EXPECT_EQ(longest_idle.Read().status, 0);
    EXPECT_LT(steady_clock::now() - read_start, std::chrono::seconds(2));

    under_way.SendRaw("\r\n");
    testnet::Response finished = under_way.Read();
    EXPECT_EQ(finished.status, 200);
    EXPECT_EQ(finished.Header("Content-Type"), "text/css; charset=utf-8");
    EXPECT_TRUE(app.Running());
  }
}

class RunningApp : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    port_ = testnet::FreePort();
    app_ = new AppProcess(AppOptions::WithConfig(WorkingConfig(port_)));
    ASSERT_TRUE(app_->WaitListening(port_)) << app_->Stderr();
  }
  static void TearDownTestSuite() { delete app_; }
  static inline AppProcess* app_ = nullptr;
  static inline uint16_t port_ = 0;
};

TEST_F(RunningApp, ServesStaticFilesAndNothingOutsideThem) {
  testnet::Response robots = testnet::Get(port_, "/robots.txt");
  EXPECT_EQ(robots.status, 200);
  EXPECT_EQ(robots.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_NE(robots.body.find("Disallow: /admin"), std::string::npos);
  EXPECT_TRUE(robots.HasHeader("Date"));
  EXPECT_FALSE(robots.HasHeader("Server"));
  EXPECT_EQ(robots.Header("Access-Control-Allow-Origin"), "");

  for (const char* path : {"/../config/.env", "/..%2fconfig%2f.env", "/%2e%2e/config/.env", "/%2E%2E%2Fconfig%2F.env",
                           "/img/../../config/.env", "/img/..%2f..%2fconfig/.env", "//../config/.env"}) {
    testnet::Response response = testnet::Get(port_, path);
    EXPECT_EQ(response.status, 400) << path;
    EXPECT_EQ(response.body.find("DB_PASSWORD"), std::string::npos) << path;
  }
}

TEST_F(RunningApp, UnknownMethodAndUnknownPath) {
  testnet::Response foo = testnet::Request(port_, "FOO", "/");
  EXPECT_EQ(foo.status, 400);
  EXPECT_EQ(foo.body, "Invalid http method");

  testnet::Response missing = testnet::Get(port_, "/no/such/page");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.Header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(missing.Header("Vary"), "Origin");

  testnet::Response options = testnet::Request(port_, "OPTIONS", "/");
  EXPECT_EQ(options.status, 204);
  EXPECT_EQ(options.Header("Access-Control-Allow-Methods"), "GET,POST,HEAD,PUT,DELETE,PATCH");
}

}  // namespace

// Many failing requests at once while the mail server accepts and never
// answers: each request waits for its own report only, however many fail
// together, and pages from the cache keep coming at once meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "internal/interfaces/app.h"
#include "internal/repositories/article/article_repository.h"
#include "internal/repositories/article_tag/article_tag_repository.h"
#include "internal/repositories/tag/tag_repository.h"
#include "internal/services/cache/cache.h"
#include "internal/services/config/config.h"
#include "internal/services/db/db.h"
#include "internal/services/mailer/mailer.h"
#include "internal/services/router/router.h"
#include "lib/http/server.h"
#include "lib/sql/db.h"
#include "tests/support/db/database.h"
#include "tests/support/env/fake_env.h"
#include "tests/support/net/http_client.h"
#include "tests/support/smtp/test_servers.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kMailLimit{2000};
constexpr int kFailing = 100;

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// The blog's parts wired as start-up wires them, here in the test's process
// so that its mailer can have short time limits.
struct Blog final : interfaces::IApp {
  sql::DB& GetDBService() const override { return *db; }
  const interfaces::IEnv& GetEnvService() const override { return env; }
  interfaces::ICache& GetCacheService() const override { return *cache; }
  const interfaces::Clock& GetClock() const override { return clock; }
  const interfaces::IMailer& GetMailerService() const override { return *mailer; }
  const interfaces::IArticleRepository& GetArticleRepository() const override { return *articles; }
  const interfaces::ITagRepository& GetTagRepository() const override { return *tags; }
  const interfaces::IArticleTagRepository& GetArticleTagRepository() const override { return *links; }
  http::Server& GetServer() const override { return *server; }

  testenv::FakeEnv env;
  interfaces::Clock clock = interfaces::SystemTime;
  std::shared_ptr<sql::DB> db;
  std::unique_ptr<interfaces::ICache> cache;
  std::unique_ptr<interfaces::IMailer> mailer;
  std::unique_ptr<interfaces::IArticleRepository> articles;
  std::unique_ptr<interfaces::ITagRepository> tags;
  std::unique_ptr<interfaces::IArticleTagRepository> links;
  std::unique_ptr<http::Server> server;  // last: it goes first
};

// What the process writes on standard error between Start and Stop.
class CapturedStderr {
 public:
  CapturedStderr() : file_(std::tmpfile()), saved_(dup(STDERR_FILENO)) { dup2(fileno(file_), STDERR_FILENO); }
  ~CapturedStderr() { Stop(); }

  std::string Stop() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
      std::rewind(file_);
      for (int c; (c = std::fgetc(file_)) != EOF;) text_ += static_cast<char>(c);
      std::fclose(file_);
    }
    return text_;
  }

 private:
  std::FILE* file_;
  int saved_;
  std::string text_;
};

class ReportFloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("TEST_REPO_ROOT");
    ASSERT_NE(root, nullptr) << "TEST_REPO_ROOT is unset: run the suite through scripts/test";
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(root) / "cmd" / "app");  // where the templates resolve

    auto database = testdb::Database::Create();
    ASSERT_TRUE(database.has_value()) << database.error().Message();
    database_ = std::move(*database);
    const testdb::Server& server = database_->GetServer();
    blog_.env.dbHost = server.host;
    blog_.env.dbPort = server.port;
    blog_.env.dbUser = server.user;
    blog_.env.dbPassword = server.password;
    blog_.env.dbName = database_->Name();
    blog_.env.smtpHost = "127.0.0.1";
    blog_.env.smtpPort = silent_.Port();
    blog_.env.smtpUser = "blog@example.test";
    blog_.env.smtpPassword = "secret";
    blog_.env.adminEmail = "admin@example.test";

    auto db = db::Init(blog_.env);
    ASSERT_TRUE(db.has_value()) << db.error().Message();
    blog_.db = std::move(*db);
    blog_.articles = repositories::NewArticleRepository(blog_.db);
    blog_.tags = repositories::NewTagRepository(blog_.db);
    blog_.links = repositories::NewArticleTagRepository(blog_.db);
    blog_.cache = cache::Init();
    smtp::Options limits;
    limits.connectTimeout = kMailLimit;
    limits.replyTimeout = kMailLimit;
    blog_.mailer = mailer::Init(blog_.env, limits);

    http::Settings settings = config::Init(blog_);
    settings.io_threads = 2;
    blog_.server = std::make_unique<http::Server>(std::move(settings));
    router::ApplyRoutes(blog_);
    blog_.server->UseRecovery();
    auto port = blog_.server->Bind("127.0.0.1:0");
    ASSERT_TRUE(port.has_value()) << port.error().Message();
    port_ = *port;
    serving_ = std::thread([this] { (void)blog_.server->Serve(); });
  }

  void TearDown() override {
    if (serving_.joinable()) {
      blog_.server->Stop();
      serving_.join();
    }
    if (!previous_.empty()) std::filesystem::current_path(previous_);
  }

  smtptest::Listener silent_;  // accepts every connection, never says a word
  std::unique_ptr<testdb::Database> database_;
  Blog blog_;
  uint16_t port_ = 0;
  std::thread serving_;
  std::filesystem::path previous_;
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
  CapturedStderr log;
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

  milliseconds first = milliseconds::max(), last{0};
  for (int i = 0; i < kFailing; ++i) {
    Answer answer = failing[i].get();
    SCOPED_TRACE("request " + std::to_string(i));
    EXPECT_EQ(answer.status, failures[i % 2].status);
    EXPECT_TRUE(answer.errorPage);
    first = std::min(first, answer.after);
    last = std::max(last, answer.after);
  }
  const std::string lines = log.Stop();
  std::cout << "failing requests answered after " << first.count() << " to " << last.count()
            << " ms; " << pages << " cached pages meanwhile, the slowest in " << slowestPage.count() << " ms\n";

  // Each waited for its report to fail at the mail limit, and no longer.
  EXPECT_GE(first, kMailLimit);
  EXPECT_LT(last, kMailLimit + milliseconds(1000));
  EXPECT_LT(slowestPage, milliseconds(100));
  EXPECT_GE(pages, 40);
  size_t unsent = 0;
  for (size_t at = 0; (at = lines.find("was not mailed: smtp: no reply from the server within 2 s\n", at)) !=
                      std::string::npos;
       ++at) {
    ++unsent;
  }
  EXPECT_EQ(unsent, static_cast<size_t>(kFailing)) << lines;
}

}  // namespace

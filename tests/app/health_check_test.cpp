// GET /healthz of the blog's binary over HTTP, on a database server of the
// test's own: "ok" while the database answers; 503 with the reason within
// about a second when the server hangs (SIGSTOP) or is gone, while cached
// pages go on being served; "ok" again once it is back. Never stored, never
// mailed, no password.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/db/own_server.h"
#include "tests/support/net/app_process.h"
#include "tests/support/net/http_client.h"
#include "tests/support/smtp/test_servers.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(HealthCheck, FollowsTheDatabase) {
  auto server = testdb::OwnServer::Start(testnet::FreePort());
  ASSERT_TRUE(server.has_value()) << server.error().Message();
  ASSERT_TRUE((*server)->Load("sql/demo.sql").has_value());
  // Mail goes to a server that never answers: a report would be seen as a
  // connection, and would hold its request for many seconds.
  smtptest::Listener mail;
  const uint16_t port = testnet::FreePort();
  std::vector<std::string> config = (*server)->BlogConfig();
  config.insert(config.end(), {"APP_PORT=" + std::to_string(port), "SMTP_HOST=127.0.0.1", "SMTP_PORT=" + mail.Port(),
                               "SMTP_USER=blog@localhost", "SMTP_PASSWORD=mail-password",
                               "ADMIN_EMAIL=author@localhost", "ADMIN_USER=author", "ADMIN_PASSWORD=long-password"});
  testnet::AppProcess app(testnet::AppOptions::WithConfig(config));
  ASSERT_TRUE(app.WaitListening(port)) << app.Stderr();
  ASSERT_EQ(testnet::Get(port, "/").status, 200);  // now in the page cache

  struct Case {
    const char* name;
    std::function<errors::Result<>()> change;
    int status;
    const char* body;  // the whole body, or its start for a 503
  };
  testdb::OwnServer& db = **server;
  const Case cases[] = {
      {"database up", [] { return errors::Result<>{}; }, 200, "ok"},
      {"database hung", [&] { return db.Pause(); }, 503, "database: "},
      {"database answers again", [&] { return db.Resume(); }, 200, "ok"},
      {"database gone", [&] { return db.Stop(); }, 503, "database: Error 2002: Can't connect"},
      {"database back", [&] { return db.StartAgain(); }, 200, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto changed = c.change();
    ASSERT_TRUE(changed.has_value()) << changed.error().Message();
    const auto asked = Clock::now();
    const testnet::Response health = testnet::Get(port, "/healthz");
    const int64_t took = MillisecondsSince(asked);
    EXPECT_EQ(health.status, c.status) << health.body;
    if (c.status == 200) {
      EXPECT_EQ(health.body, c.body);
    } else {
      EXPECT_EQ(health.body.rfind(c.body, 0), 0u) << health.body;
      EXPECT_EQ(health.body.find('\n'), std::string::npos) << health.body;
    }
    std::cout << c.name << ": " << health.status << " in " << took << " ms\n";
    EXPECT_LT(took, 2500) << "the answer took " << took << " ms";
    EXPECT_EQ(health.Header("Cache-Control"), "no-store");
    EXPECT_EQ(health.Header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_FALSE(health.HasHeader("WWW-Authenticate"));
    EXPECT_EQ(testnet::Get(port, "/").status, 200) << "the cached main page";
  }

  // Many checks waiting on a hung database hold no I/O thread: a cached
  // page is served meanwhile at once. They share one ping, so they cost the
  // database one connection at most.
  const auto connections = [&] {
    auto count = db.Scalar("SHOW GLOBAL STATUS LIKE 'Connections'");
    EXPECT_TRUE(count.has_value()) << count.error().Message();
    return count ? std::stoi(count->substr(count->find('\t') + 1)) : 0;
  };
  const int connections_before = connections();
  ASSERT_TRUE(db.Pause().has_value());
  const unsigned waiting = 2 * std::max(4u, std::thread::hardware_concurrency());
  std::vector<int> statuses(waiting);
  std::vector<std::thread> checks;
  for (unsigned i = 0; i < waiting; ++i) {
    checks.emplace_back([&, i] { statuses[i] = testnet::Get(port, "/healthz").status; });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto asked = Clock::now();
  EXPECT_EQ(testnet::Get(port, "/").status, 200);
  const int64_t took = MillisecondsSince(asked);
  for (std::thread& check : checks) check.join();
  EXPECT_LT(took, 300) << "a cached page waited " << took << " ms behind the health checks";
  for (int status : statuses) EXPECT_EQ(status, 503);
  ASSERT_TRUE(db.Resume().has_value());
  // One more for the count itself.
  EXPECT_LE(connections() - connections_before, 2) << "the checks opened connections of their own";

  // HEAD gets the head alone.
  const testnet::Response head = testnet::Request(port, "HEAD", "/healthz");
  EXPECT_EQ(head.status, 200) << app.Stderr();
  EXPECT_TRUE(head.body.empty());

  EXPECT_FALSE(mail.SomeoneConnected()) << "a health check sent mail";
}

}  // namespace

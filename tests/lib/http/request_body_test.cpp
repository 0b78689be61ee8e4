// How a server reads what comes before and around a request: empty lines
// before it, bodies that stop coming, bodies held at once. Each test runs
// its own server with short limits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib/http/context.h"
#include "lib/http/server.h"
#include "tests/support/net/http_client.h"

namespace http {
namespace {

using std::chrono::milliseconds;

class RequestBodyTest : public testing::Test {
 protected:
  void Start(Settings settings) {
    settings.io_threads = 1;
    settings.blocking_threads = 1;
    settings.error_handler = [](Context& ctx, const errors::Error& error) -> errors::Result<> {
      ctx.Status(error.Status().value_or(500));
      ctx.SendString("E:" + error.Message());
      return {};
    };
    server_ = std::make_unique<Server>(std::move(settings));
    server_->Get("/", [](Context& ctx) -> errors::Result<> {
      ctx.SendString("main");
      return {};
    });
    server_->Get("/tag/:tag", [](Context& ctx) -> errors::Result<> {
      ctx.SendString("tag=" + std::string(ctx.Params("tag")));
      return {};
    });
    server_->Add(Bit(Method::Post), "/echo", [](Context& ctx) -> errors::Result<> {
      ctx.SendString("len=" + std::to_string(ctx.Body().size()));
      return {};
    });
    auto bound = server_->Bind("127.0.0.1:0");
    ASSERT_TRUE(bound.has_value());
    port_ = *bound;
    serving_ = std::thread([this] { (void)server_->Serve(); });
  }

  void TearDown() override {
    if (!server_) return;
    server_->Stop();
    serving_.join();
  }

  // The answers on one connection until it closes.
  static std::vector<std::pair<int, std::string>> Answers(testnet::Connection& connection) {
    std::vector<std::pair<int, std::string>> answers;
    for (testnet::Response r = connection.Read(); r.status != 0; r = connection.Read()) {
      answers.emplace_back(r.status, r.body);
    }
    return answers;
  }

  std::unique_ptr<Server> server_;
  std::thread serving_;
  uint16_t port_ = 0;
};

const std::string kMain = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
const std::string kLast = "GET /tag/last HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

// Clients that end a body with an extra line break send an empty line
// before their next request; it is skipped on a new connection and on one
// kept alive, up to a header limit's worth of them.
TEST_F(RequestBodyTest, EmptyLinesBeforeARequestAreSkipped) {
  Start({});
  struct Case {
    const char* name;
    std::string before;
  };
  const Case cases[] = {
      {"one CRLF", "\r\n"},
      {"three CRLF", "\r\n\r\n\r\n"},
      {"one LF", "\n"},
      {"LF and CRLF mixed", "\n\r\n\n"},
  };
  const std::pair<int, std::string> main = {200, "main"}, last = {200, "tag=last"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testnet::Connection fresh(port_);
    fresh.SendRaw(c.before + kLast);
    EXPECT_EQ(Answers(fresh), (std::vector{last}));

    testnet::Connection kept(port_);
    kept.SendRaw(kMain);
    EXPECT_EQ(kept.Read().status, 200);
    kept.SendRaw(c.before + kLast);
    EXPECT_EQ(Answers(kept), (std::vector{last}));

    // In the same packet as the request before them, as such clients send.
    testnet::Connection pipelined(port_);
    pipelined.SendRaw("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab" + c.before + kLast);
    EXPECT_EQ(Answers(pipelined), (std::vector<std::pair<int, std::string>>{{200, "len=2"}, last}));
  }
  const uint64_t refused = server_->RefusedRequests();
  std::string endless;
  while (endless.size() <= kHeaderLimit) endless += "\r\n";
  testnet::Connection flood(port_);
  flood.SendRaw(endless + kLast);
  EXPECT_EQ(Answers(flood), (std::vector<std::pair<int, std::string>>{{400, "E:Bad Request"}}));
  EXPECT_EQ(server_->RefusedRequests(), refused + 1);
}

// A body on a request that carries none is read past, not kept, and the
// next request on the connection is read where it starts.
TEST_F(RequestBodyTest, BodiesOfBodilessMethodsAreReadPast) {
  Start({});
  testnet::Connection connection(port_);
  connection.SendRaw("GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello" +
                     std::string("GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3;e\r\nabc\r\n0\r\nT: 1\r\n\r\n") +
                     kLast);
  EXPECT_EQ(Answers(connection), (std::vector<std::pair<int, std::string>>{{200, "main"}, {200, "main"}, {200, "tag=last"}}));
}

// Sends a byte at a time, `every` apart, until told to stop.
class Trickle {
 public:
  Trickle(testnet::Connection& connection, milliseconds every)
      : thread_([&connection, every, this] {
          while (!stop_.load()) {
            connection.SendRaw("a");
            std::this_thread::sleep_for(every);
          }
        }) {}
  ~Trickle() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A body must keep coming: a pause longer than the idle limit, or a body
// that is not whole by the time limit however steadily it trickles, is
// answered 408 and the connection closed.
TEST_F(RequestBodyTest, ABodyThatStopsComingIsAnswered408) {
  Settings settings;
  settings.body_idle = milliseconds(300);
  settings.body_time = milliseconds(1500);
  Start(std::move(settings));
  const std::vector<std::pair<int, std::string>> timed_out = {{408, "E:Request Timeout"}};
  const std::string kinds[] = {
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nabc",
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n64\r\nabc",
      "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nabc",  // a body read past waits the same
  };
  for (const std::string& head : kinds) {
    SCOPED_TRACE(head);
    testnet::Connection paused(port_);
    paused.SendRaw(head);
    EXPECT_EQ(Answers(paused), timed_out);

    testnet::Connection trickling(port_);
    trickling.SendRaw(head);
    {
      Trickle trickle(trickling, milliseconds(50));
      EXPECT_EQ(trickling.Read().status, 408);
    }
    EXPECT_EQ(trickling.Read().status, 0);
  }
  // A body that comes in pieces within the limits is read whole.
  testnet::Connection steady(port_);
  steady.SendRaw("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 6\r\n\r\nabc");
  std::this_thread::sleep_for(milliseconds(100));
  steady.SendRaw("def");
  EXPECT_EQ(steady.Read().body, "len=6");
}

// The bodies held at once, all connections together, stay within the
// server's room for them: a body that would go past it is answered 503, and
// the room a body held is free again once its request is answered.
TEST_F(RequestBodyTest, BodiesHeldAtOnceAreBounded) {
  Settings settings;
  settings.bodies_held_limit = 1024 * 1024;
  Start(std::move(settings));
  const std::string head = "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 700000\r\n\r\n";
  const std::string most(600000, 'a'), rest(100000, 'b');

  testnet::Connection first(port_);
  first.SendRaw(head + most);
  // The first body is in; a second as large finds no room for it.
  testnet::Connection probe(port_);
  probe.SendRaw(kMain);
  ASSERT_EQ(probe.Read().status, 200);
  std::this_thread::sleep_for(milliseconds(200));
  testnet::Connection second(port_);
  second.SendRaw(head + most);
  EXPECT_EQ(second.Read().status, 503);

  first.SendRaw(rest);
  EXPECT_EQ(first.Read().body, "len=700000");
  testnet::Connection third(port_);
  third.SendRaw(head + most + rest);
  EXPECT_EQ(third.Read().body, "len=700000");
  // Bodies read past hold nothing.
  testnet::Connection bodiless(port_);
  bodiless.SendRaw("GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000\r\n\r\n" + std::string(2000000, 'c'));
  EXPECT_EQ(bodiless.Read().body, "main");
}

}  // namespace
}  // namespace http

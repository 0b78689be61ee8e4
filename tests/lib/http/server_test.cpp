#include "lib/http/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "lib/files/unique_fd.h"
#include "lib/http/context.h"
#include "lib/http/cors.h"
#include "tests/support/net/http_client.h"

namespace http {
namespace {

namespace fs = std::filesystem;

constexpr int kIoThreads = 2;

struct Mapping {
  unsigned long start = 0, end = 0;
  std::string access;  // "rw-p", "---p", ...
};

std::vector<Mapping> ProcessMappings() {
  std::vector<Mapping> mappings;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    Mapping m;
    char access[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &m.start, &m.end, access) == 3) {
      m.access = access;
      mappings.push_back(m);
    }
  }
  return mappings;
}

// Answers with the access of the mapping right below the one that holds the
// handler's frame, and how far that frame lies above the mapping's low end.
errors::Result<> DescribeStack(Context& ctx) {
  int frame = 0;
  const auto here = reinterpret_cast<unsigned long>(&frame);
  const std::vector<Mapping> mappings = ProcessMappings();
  const Mapping* holder = nullptr;
  for (const Mapping& m : mappings) {
    if (m.start <= here && here < m.end) holder = &m;
  }
  if (holder == nullptr) return errors::Fail(errors::New("the frame lies in no mapping"));
  std::string below = "unmapped";
  for (const Mapping& m : mappings) {
    if (m.end == holder->start) below = m.access;
  }
  ctx.SendString(below + " " + std::to_string(here - holder->start));
  return {};
}

// Sends `bytes` on a fresh connection, then closes the sending side the way a
// client that goes away does, and returns all the server sent until it closed
// its side too ("<still open>" if it did not within five seconds).
std::string SendThenLeave(uint16_t port, std::string_view bytes) {
  files::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return "<no connection>";
  while (!bytes.empty()) {
    ssize_t n = ::send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  ::shutdown(socket.get(), SHUT_WR);
  std::string received;
  for (;;) {
    pollfd p{socket.get(), POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return received + "<still open>";
    char buffer[4096];
    ssize_t n = ::recv(socket.get(), buffer, sizeof buffer, 0);
    if (n <= 0) return received;
    received.append(buffer, static_cast<size_t>(n));
  }
}

// A server in this process with a small route table, a static folder and an
// error handler that shows what reached it.
class ServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/http-test.XXXXXX";
    root_ = new fs::path(::mkdtemp(pattern));
    fs::create_directories(*root_ / "web" / "css");
    fs::create_directories(*root_ / "web" / "docs");
    fs::create_directories(*root_ / "web" / "empty");
    fs::create_directories(*root_ / "web" / "tag");
    Write(*root_ / "web" / "css" / "site.css", "body{color:red}");
    Write(*root_ / "web" / "docs" / "index.html", "<p>docs</p>");
    Write(*root_ / "web" / "index.html", "<p>static index</p>");
    Write(*root_ / "web" / "tag" / "go", "static go");
    Write(*root_ / "secret.txt", "outside");

    Settings settings;
    settings.io_threads = kIoThreads;
    settings.blocking_threads = 16;
    settings.error_handler = [](Context& ctx, const errors::Error& error) -> errors::Result<> {
      error_handler_calls_.fetch_add(1);
      if (error.Message() == "cannot render") return errors::Fail(error);
      if (error.Message() == "half rendered") {
        ctx.SendString("partial");
        return errors::Fail(error);
      }
      ctx.Status(error.Status().value_or(500));
      ctx.SendString("E:" + error.Message());
      return {};
    };
    server_ = new Server(std::move(settings));
    Server& s = *server_;
    s.Get("/", [](Context& ctx) -> errors::Result<> {
      ctx.SendString("main");
      return {};
    });
    s.Get("/tag/:tag", [](Context& ctx) -> errors::Result<> {
      ctx.SendString("tag=" + std::string(ctx.Params("tag")));
      return {};
    });
    s.Get("/fail", [](Context&) -> errors::Result<> { return errors::Fail(errors::New("broken")); });
    s.Get("/cannot-render", [](Context&) -> errors::Result<> { return errors::Fail(errors::New("cannot render")); });
    s.Get("/half", [](Context&) -> errors::Result<> { return errors::Fail(errors::New("half rendered")); });
    s.All("/panic", [](Context&) -> errors::Result<> { throw std::runtime_error("boom"); });
    s.Get("/panic-error", [](Context&) -> errors::Result<> { throw errors::New("thrown error"); });
    s.Get("/blocking-panic", [](Context& ctx) -> errors::Result<> {
      ctx.Blocking([] { throw std::runtime_error("failed off the I/O thread"); });
      return {};
    });
    // Blocks the way a store call does: off the I/O threads, for a second.
    s.Get("/slow", [](Context& ctx) -> errors::Result<> {
      ctx.Blocking([] { std::this_thread::sleep_for(std::chrono::seconds(1)); });
      ctx.SendString("slow");
      return {};
    });
    // Waits like a mail exchange with a silent server: on work that holds no
    // thread of the server and ends a second later, on a thread of its own.
    s.Get("/awaited", [](Context& ctx) -> errors::Result<> {
      std::string answer;
      ctx.Await([&answer](context::Wake wake) {
        std::thread([&answer, wake] {
          std::this_thread::sleep_for(std::chrono::seconds(1));
          answer = "awaited";
          wake();
        }).detach();
      });
      ctx.SendString(answer);
      return {};
    });
    // Blocking work that asks for more blocking work, or awaits, does it
    // where it is.
    s.Get("/nested", [](Context& ctx) -> errors::Result<> {
      const std::thread::id io = std::this_thread::get_id();
      std::thread::id outer, inner;
      std::string awaited;
      ctx.Blocking([&] {
        outer = std::this_thread::get_id();
        ctx.Blocking([&] { inner = std::this_thread::get_id(); });
        ctx.Await([&awaited](context::Wake wake) {
          std::thread([&awaited, wake] {
            awaited = "awaited";
            wake();
          }).detach();
        });
      });
      ctx.SendString(outer == inner && outer != io && awaited == "awaited" ? "nested" : "apart");
      return {};
    });
    s.Get("/await-panic", [](Context& ctx) -> errors::Result<> {
      ctx.Await([](context::Wake) { throw std::runtime_error("could not start"); });
      return {};
    });
    s.Get("/quick", [](Context& ctx) -> errors::Result<> {
      std::string answer;
      ctx.Blocking([&] { answer = "quick"; });
      ctx.SendString(answer);
      return {};
    });
    s.Add(Bit(Method::Post), "/echo", [](Context& ctx) -> errors::Result<> {
      ctx.SendString("len=" + std::to_string(ctx.Body().size()) + " q=" + std::string(ctx.Query()));
      return {};
    });
    s.Get("/redirect", [](Context& ctx) { return ctx.Redirect("/admin"); });
    s.Get("/stack", DescribeStack);
    auto admin = s.MakeGroup("/admin", [](Context& ctx) -> errors::Result<> {
      if (ctx.Get("X-Pass") != "yes") {
        ctx.Status(401);
        ctx.SendString("denied");
        return {};
      }
      return ctx.Next();
    });
    admin.Get("/", [](Context& ctx) -> errors::Result<> {
      ctx.SendString("admin home");
      return {};
    });
    admin.Get("/item/:id<int>", [](Context& ctx) -> errors::Result<> {
      ctx.SendString("item " + std::string(ctx.Params("id")));
      return {};
    });
    admin.All("/any", [](Context& ctx) -> errors::Result<> {
      ctx.SendString(std::string(ctx.MethodName()));
      return {};
    });
    s.Static("/", (*root_ / "web").string(), {.clock = [] { return std::time(nullptr) + seconds_ahead_.load(); }});
    s.Use(Cors());
    s.UseRecovery();

    auto bound = s.Bind("127.0.0.1:0");
    ASSERT_TRUE(bound.has_value());
    port_ = *bound;
    serving_ = new std::thread([] { (void)server_->Serve(); });
  }

  static void TearDownTestSuite() {
    server_->Stop();
    serving_->join();
    delete serving_;
    delete server_;
    fs::remove_all(*root_);
    delete root_;
  }

  static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  static inline fs::path* root_ = nullptr;
  static inline Server* server_ = nullptr;
  static inline std::thread* serving_ = nullptr;
  static inline uint16_t port_ = 0;
  static inline std::atomic<int> error_handler_calls_{0};
  // How far the static files' clock is ahead of the wall clock.
  static inline std::atomic<std::time_t> seconds_ahead_{0};
};

struct RequestCase {
  const char* method;
  const char* path;
  std::vector<std::string> headers;
  int status;
  const char* body;  // exact body
  std::vector<std::pair<std::string, std::string>> expect_headers;  // value "" means: absent
};

TEST_F(ServerTest, RequestTable) {
  const std::vector<RequestCase> cases = {
      {"GET", "/", {}, 200, "main", {{"Server", ""}, {"Content-Type", "text/plain; charset=utf-8"}}},
      {"GET", "/?page=2", {}, 200, "main", {}},
      {"GET", "/TAG/News/", {}, 200, "tag=News", {}},
      {"GET", "/tag/c%2B%2B", {}, 200, "tag=c%2B%2B", {}},
      // A route always wins over a static file of the same path.
      {"GET", "/tag/go", {}, 200, "tag=go", {}},
      {"GET", "/tag/go/x", {}, 404, "E:Cannot GET /tag/go/x", {{"Access-Control-Allow-Origin", "*"}, {"Vary", "Origin"}}},
      {"GET", "/tag/", {}, 404, "E:Cannot GET /tag/", {}},
      {"GET", "/nothing", {}, 404, "E:Cannot GET /nothing", {}},
      {"POST", "/", {}, 405, "E:Method Not Allowed", {{"Allow", "GET, HEAD"}}},
      {"DELETE", "/tag/go", {}, 405, "E:Method Not Allowed", {{"Allow", "GET, HEAD"}}},
      {"OPTIONS", "/", {"Access-Control-Request-Headers: X-Custom"}, 204, "",
       {{"Access-Control-Allow-Origin", "*"},
        {"Access-Control-Allow-Methods", "GET,POST,HEAD,PUT,DELETE,PATCH"},
        {"Access-Control-Allow-Headers", "X-Custom"},
        {"Vary", "Origin, Access-Control-Request-Method, Access-Control-Request-Headers"}}},
      {"OPTIONS", "/tag/go", {}, 204, "", {{"Access-Control-Allow-Headers", ""}}},
      {"GET", "/fail", {}, 500, "E:broken", {}},
      {"GET", "/cannot-render", {}, 500, "Internal Server Error", {}},
      {"GET", "/half", {}, 500, "partial", {}},
      {"GET", "/panic", {}, 500, "E:boom", {}},
      {"POST", "/panic", {}, 500, "E:boom", {}},
      {"GET", "/panic-error", {}, 500, "E:thrown error", {}},
      {"GET", "/blocking-panic", {}, 500, "E:failed off the I/O thread", {}},
      {"GET", "/await-panic", {}, 500, "E:could not start", {}},
      {"GET", "/nested", {}, 200, "nested", {}},
      {"GET", "/redirect", {}, 302, "", {{"Location", "/admin"}}},
      {"POST", "/echo?a=1", {}, 200, "len=0 q=a=1", {}},
      // Static files, and paths that try to leave the folder.
      {"GET", "/css/site.css", {}, 200, "body{color:red}", {{"Content-Type", "text/css; charset=utf-8"}}},
      {"GET", "/docs", {}, 200, "<p>docs</p>", {{"Content-Type", "text/html; charset=utf-8"}}},
      {"GET", "/docs/", {}, 200, "<p>docs</p>", {}},
      {"GET", "/empty/", {}, 404, "E:Cannot GET /empty/", {}},
      // Paths a front would normalise into others are refused through the
      // error handler before any entry, whatever the credentials.
      {"GET", "/../secret.txt", {}, 400, "E:Bad Request", {}},
      {"GET", "/css/../../secret.txt", {}, 400, "E:Bad Request", {}},
      {"GET", "/%2e%2e/secret.txt", {}, 400, "E:Bad Request", {}},
      {"GET", "/..%2fsecret.txt", {}, 400, "E:Bad Request", {}},
      {"GET", "/css/..%2F..%2Fsecret.txt", {}, 400, "E:Bad Request", {}},
      {"GET", "/css/%2e%2e/css/site.css", {}, 400, "E:Bad Request", {}},
      {"GET", "/tag/a%5Cb", {}, 400, "E:Bad Request", {}},
      {"GET", "/tag/a%00", {}, 400, "E:Bad Request", {}},
      {"GET", "/tag/...", {}, 200, "tag=...", {}},
      {"GET", "/admin/..", {}, 400, "E:Bad Request", {{"Access-Control-Allow-Origin", ""}}},
      {"GET", "/admin/..", {"X-Pass: yes"}, 400, "E:Bad Request", {}},
      {"POST", "/admin/%2e%2e/", {}, 400, "E:Bad Request", {}},
      {"GET", "/admin/%2E%2E", {"X-Pass: yes"}, 400, "E:Bad Request", {}},
      {"GET", "/admin/..%2f", {}, 400, "E:Bad Request", {}},
      {"GET", "/admin%2f..%2f", {"X-Pass: yes"}, 400, "E:Bad Request", {}},
      {"GET", "/admin/x/../../", {}, 400, "E:Bad Request", {}},
      {"GET", "/admin/item/./5", {"X-Pass: yes"}, 400, "E:Bad Request", {}},
      // Static files are no route: other methods on their paths are not found.
      {"PUT", "/css/site.css", {}, 404, "E:Cannot PUT /css/site.css", {{"Allow", ""}}},
      {"POST", "/wp-login.php", {}, 404, "E:Cannot POST /wp-login.php", {{"Allow", ""}}},
      // The group's middleware sees every path that begins with its prefix.
      {"GET", "/admin", {}, 401, "denied", {}},
      {"GET", "/ADMIN/item/5", {}, 401, "denied", {}},
      {"GET", "/administrator", {}, 401, "denied", {}},
      {"GET", "/admin-x", {}, 401, "denied", {}},
      {"GET", "/admin", {"X-Pass: yes"}, 200, "admin home", {}},
      {"GET", "/admin/", {"X-Pass: yes"}, 200, "admin home", {}},
      {"GET", "/admin/item/-3", {"X-Pass: yes"}, 200, "item -3", {}},
      {"GET", "/admin/item/abc", {"X-Pass: yes"}, 404, "E:Cannot GET /admin/item/abc", {}},
      {"GET", "/administrator", {"X-Pass: yes"}, 404, "E:Cannot GET /administrator", {}},
      {"PATCH", "/admin/any", {"X-Pass: yes"}, 200, "PATCH", {}},
      {"TRACE", "/admin/any", {"X-Pass: yes"}, 200, "TRACE", {}},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    testnet::Response response = testnet::Request(port_, c.method, c.path, c.headers);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.body);
    EXPECT_TRUE(response.HasHeader("Date"));
    for (const auto& [name, value] : c.expect_headers) {
      if (value.empty()) {
        EXPECT_FALSE(response.HasHeader(name)) << name;
      } else {
        EXPECT_EQ(response.Header(name), value) << name;
      }
    }
  }
}

// Static files are kept in memory once they have settled on disk; a file
// changed in place, replaced, removed or turned into a folder is served as
// it is now.
TEST_F(ServerTest, StaticFilesAreServedAsTheyAreOnDiskNow) {
  const fs::path dir = *root_ / "web" / "kept";
  fs::create_directories(dir);
  Write(dir / "rewritten.txt", "one");
  Write(dir / "renamed.txt", "old");
  Write(dir / "removed.txt", "gone");
  Write(dir / "folder.txt", "file");
  // Older than the clock's granularity by the server's clock, so the server
  // keeps them.
  seconds_ahead_ += 3;
  // Fresh connections, so that several I/O threads keep their copies.
  auto served = [](const std::string& path) {
    std::vector<std::string> bodies;
    for (int i = 0; i < 8; ++i) {
      testnet::Response response = testnet::Request(port_, "GET", path, {});
      bodies.push_back(std::to_string(response.status) + " " + response.body);
    }
    return bodies;
  };
  struct Case {
    const char* path;
    std::string before, after;
  };
  const Case cases[] = {
      {"/kept/rewritten.txt", "200 one", "200 two"},
      {"/kept/renamed.txt", "200 old", "200 new"},
      {"/kept/removed.txt", "200 gone", "404 E:Cannot GET /kept/removed.txt"},
      {"/kept/folder.txt", "200 file", "200 <p>folder</p>"},
  };
  for (const Case& c : cases) {
    for (const std::string& body : served(c.path)) EXPECT_EQ(body, c.before) << c.path;
  }
  Write(dir / "rewritten.txt", "two");  // the same size, in place
  Write(dir / "renamed.new", "new");
  fs::rename(dir / "renamed.new", dir / "renamed.txt");
  fs::remove(dir / "removed.txt");
  fs::remove(dir / "folder.txt");
  fs::create_directories(dir / "folder.txt");
  Write(dir / "folder.txt" / "index.html", "<p>folder</p>");
  for (const Case& c : cases) {
    for (const std::string& body : served(c.path)) EXPECT_EQ(body, c.after) << c.path;
  }
}

TEST_F(ServerTest, HeadRunsTheHandlerAndSendsNoBody) {
  testnet::Response response = testnet::Request(port_, "HEAD", "/css/site.css");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.Header("Content-Length"), "15");
  EXPECT_EQ(response.raw.substr(response.raw.size() - 4), "\r\n\r\n");

  // The next response on the same connection starts right after the headers.
  testnet::Connection connection(port_);
  connection.SendRaw("HEAD /tag/go HTTP/1.1\r\nHost: x\r\n\r\nGET /tag/go HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(connection.Read(true).status, 200);
  testnet::Response second = connection.Read();
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, "tag=go");
}

TEST_F(ServerTest, KeepsConnectionsAlive) {
  testnet::Connection connection(port_);
  for (int i = 0; i < 3; ++i) {
    connection.SendRaw("GET /tag/k" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    testnet::Response response = connection.Read();
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "tag=k" + std::to_string(i));
  }
}

TEST_F(ServerTest, UnknownMethodIsRefusedBeforeTheChain) {
  for (const char* method : {"FOO", "get", "PROPFIND"}) {
    testnet::Response response = testnet::Request(port_, method, "/");
    EXPECT_EQ(response.status, 400) << method;
    EXPECT_EQ(response.body, "Invalid http method") << method;
    EXPECT_FALSE(response.HasHeader("Access-Control-Allow-Origin")) << method;
  }
}

// The request line and headers may use 4,096 bytes, not one more.
TEST_F(ServerTest, HeaderLimitIsExact) {
  const std::string head = "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: ";
  for (size_t total : {size_t{4096}, size_t{4097}, size_t{20000}}) {
    std::string raw = head + std::string(total - head.size() - 4, 'a') + "\r\n\r\n";
    ASSERT_EQ(raw.size(), total);
    testnet::Response response = testnet::SendRaw(port_, raw);
    if (total <= kHeaderLimit) {
      EXPECT_EQ(response.status, 200) << total;
    } else {
      EXPECT_EQ(response.status, 431) << total;
      EXPECT_EQ(response.body, "E:Request Header Fields Too Large") << total;
    }
  }
  // Many small headers count the same way.
  std::string many = "GET / HTTP/1.1\r\nHost: x\r\n";
  while (many.size() < 5000) many += "X-A: b\r\n";
  EXPECT_EQ(testnet::SendRaw(port_, many + "\r\n").status, 431);
}

TEST_F(ServerTest, BodyLimit) {
  std::string at_limit(kBodyLimit, 'x');
  testnet::Response ok = testnet::Request(port_, "POST", "/echo", {}, at_limit);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "len=4194304 q=");

  testnet::Response declared =
      testnet::SendRaw(port_, "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 4194305\r\n\r\n");
  EXPECT_EQ(declared.status, 413);
  EXPECT_EQ(declared.body, "E:Request Entity Too Large");

  std::string chunked = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 5; ++i) chunked += "100000\r\n" + std::string(0x100000, 'y') + "\r\n";
  chunked += "0\r\n\r\n";
  EXPECT_EQ(testnet::SendRaw(port_, chunked).status, 413);
}

TEST_F(ServerTest, AnswersExpectContinueBeforeTheBody) {
  testnet::Connection connection(port_);
  connection.SendRaw("POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
  EXPECT_EQ(connection.Read().status, 100);
  connection.SendRaw("hello");
  testnet::Response response = connection.Read();
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "len=5 q=");
}

// Every byte of the answers, in the order sent, for the shapes a response can
// take: versions and keep-alive, bodies and their absence, HEAD, extra
// headers, and the answers given before or outside the chain.
TEST_F(ServerTest, ResponsesAreWrittenByteForByte) {
  struct WireCase {
    const char* name;
    std::string sent;
    std::string answer;  // with every Date value written as "D"
  };
  const std::string plain = "Content-Type: text/plain; charset=utf-8\r\n";
  // Error pages carry the headers of the middleware that passed them on.
  const std::string cors = "Access-Control-Allow-Origin: *\r\nVary: Origin\r\n";
  const std::vector<WireCase> cases = {
      {"keep-alive requests, then one that closes",
       "GET /tag/go HTTP/1.1\r\nHost: x\r\n\r\n"
       "HEAD /tag/go HTTP/1.1\r\nHost: x\r\n\r\n"
       "GET /redirect HTTP/1.1\r\nHost: x\r\n\r\n"
       "GET /tag/a HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK\r\nDate: D\r\n" + plain + "Content-Length: 6\r\n\r\ntag=go"
       "HTTP/1.1 200 OK\r\nDate: D\r\n" + plain + "Content-Length: 6\r\n\r\n"
       "HTTP/1.1 302 Found\r\nDate: D\r\nLocation: /admin\r\nContent-Length: 0\r\n\r\n"
       "HTTP/1.1 200 OK\r\nDate: D\r\n" + plain + "Connection: close\r\nContent-Length: 5\r\n\r\ntag=a"},
      {"HTTP/1.0 with and without keep-alive",
       "GET /tag/b HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /css/site.css HTTP/1.0\r\n\r\n",
       "HTTP/1.0 200 OK\r\nDate: D\r\n" + plain + "Connection: keep-alive\r\nContent-Length: 5\r\n\r\ntag=b"
       "HTTP/1.0 200 OK\r\nDate: D\r\nContent-Type: text/css; charset=utf-8\r\n"
       "Cache-Control: public, max-age=300\r\nContent-Length: 15\r\n\r\nbody{color:red}"},
      {"no content, and not allowed",
       "OPTIONS /tag/go HTTP/1.1\r\nHost: x\r\n\r\nPOST / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 204 No Content\r\nDate: D\r\nAccess-Control-Allow-Origin: *\r\n"
       "Access-Control-Allow-Methods: GET,POST,HEAD,PUT,DELETE,PATCH\r\n"
       "Vary: Origin, Access-Control-Request-Method, Access-Control-Request-Headers\r\n\r\n"
       "HTTP/1.1 405 Method Not Allowed\r\nDate: D\r\n" + plain + cors +
           "Allow: GET, HEAD\r\nConnection: close\r\nContent-Length: 20\r\n\r\nE:Method Not Allowed"},
      {"an unknown method",
       "FOO / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\nDate: D\r\n" + plain + "Connection: close\r\nContent-Length: 19\r\n\r\nInvalid http method"},
      {"a request that cannot be read",
       "GET / HTTP/1.1\r\nHost x\r\n\r\n",
       "HTTP/1.1 400 Bad Request\r\nDate: D\r\n" + plain + "Connection: close\r\nContent-Length: 13\r\n\r\nE:Bad Request"},
  };
  const std::regex date("Date: [^\r]*\r\n");
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string received = SendThenLeave(port_, c.sent);
    EXPECT_EQ(std::regex_replace(received, date, "Date: D\r\n"), c.answer);
  }
}

TEST_F(ServerTest, MalformedRequestGetsBadRequest) {
  testnet::Response response = testnet::SendRaw(port_, "GET / HTTP/1.1\r\nHost x\r\n\r\n");
  EXPECT_EQ(response.status, 400);
  EXPECT_EQ(response.body, "E:Bad Request");
}

// A client that goes away before its request is whole gets no answer and
// reaches no error handler; a whole request that cannot be read still does.
TEST_F(ServerTest, ClientLeavingMidRequestEndsSilently) {
  struct LeaveCase {
    const char* name;
    std::string sent;
    std::string answer_start;  // empty for no answer at all
    int error_handler_calls;
  };
  const std::vector<LeaveCase> cases = {
      {"nothing sent", "", "", 0},
      {"half a request line", "GET /tag/g", "", 0},
      {"half the headers", "GET /tag/go HTTP/1.1\r\nHost: x\r\nX-Half: ab", "", 0},
      {"headers without their empty line", "GET /tag/go HTTP/1.1\r\nHost: x\r\n", "", 0},
      {"half a declared body", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nhello", "", 0},
      {"half a chunked body", "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", "", 0},
      {"a malformed whole request", "GET / HTTP/1.1\r\nHost x\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n", 1},
      {"a whole request", "GET /tag/go HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 200 OK\r\n", 0},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int calls_before = error_handler_calls_.load();
    // Returns once the server has closed its side too, done with the connection.
    const std::string received = SendThenLeave(port_, c.sent);
    if (c.answer_start.empty()) {
      EXPECT_EQ(received, "");
    } else {
      EXPECT_TRUE(received.starts_with(c.answer_start)) << received;
    }
    EXPECT_EQ(error_handler_calls_.load() - calls_before, c.error_handler_calls);
  }
}

struct FramingCase {
  const char* name;
  std::string sent;
  std::vector<std::pair<int, std::string>> answers;  // in order, then the server closes
};

// Raw bytes in, the answers out. Where the end of a request cannot be told for
// sure, the answer is 400 and the connection closes, so no byte of it is ever
// read as a request of its own.
TEST_F(ServerTest, RequestFramingTable) {
  // Would be answered 200 "tag=smuggled" if it were read as a request.
  const std::string smuggled = "GET /tag/smuggled HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  const std::string length = "Content-Length: " + std::to_string(smuggled.size()) + "\r\n";
  auto post = [](const std::string& headers) { return "POST /echo HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n"; };
  const std::pair<int, std::string> bad = {400, "E:Bad Request"};
  const std::vector<FramingCase> cases = {
      {"chunked body, then the next request",
       post("Transfer-Encoding: chunked\r\n") + "5\r\nhello\r\n0\r\n\r\n" + smuggled,
       {{200, "len=5 q="}, {200, "tag=smuggled"}}},
      {"chunked in any letter case", post("Transfer-Encoding: Chunked \r\nConnection: close\r\n") + "3\r\nabc\r\n0\r\n\r\n",
       {{200, "len=3 q="}}},
      {"gzip, then chunked on a line of its own",
       post("Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n") + "3\r\nabc\r\n0\r\n\r\n" + smuggled, {bad}},
      {"gzip, chunked", post("Transfer-Encoding: gzip, chunked\r\n") + "3\r\nabc\r\n0\r\n\r\n" + smuggled, {bad}},
      {"declared length, then the next request", post(length) + smuggled + smuggled,
       {{200, "len=" + std::to_string(smuggled.size()) + " q="}, {200, "tag=smuggled"}}},
      {"gzip", post("Transfer-Encoding: gzip\r\n") + smuggled, {bad}},
      {"identity", post("Transfer-Encoding: identity\r\n") + smuggled, {bad}},
      {"xchunked", post("Transfer-Encoding: xchunked\r\n") + smuggled, {bad}},
      {"chunked, identity", post("Transfer-Encoding: chunked, identity\r\n") + smuggled, {bad}},
      {"chunked twice in one line", post("Transfer-Encoding: chunked, chunked\r\n") + "0\r\n\r\n" + smuggled, {bad}},
      {"chunked, then gzip on a line of its own",
       post("Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n") + smuggled, {bad}},
      {"gzip with a declared length", post("Transfer-Encoding: gzip\r\n" + length) + smuggled, {bad}},
      {"declared length, then chunked", post(length + "Transfer-Encoding: chunked\r\n") + smuggled, {bad}},
      {"chunked, then a declared length", post("Transfer-Encoding: chunked\r\n" + length) + smuggled, {bad}},
      {"chunked in HTTP/1.0",
       std::string("POST /echo HTTP/1.0\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n") + smuggled, {bad}},
      {"HTTP/1.1 without Host", "GET /tag/a HTTP/1.1\r\n\r\n" + smuggled, {bad}},
      {"two Host lines", "GET /tag/a HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n" + smuggled, {bad}},
      {"two Host lines in HTTP/1.0", "GET /tag/a HTTP/1.0\r\nHost: x\r\nHost: y\r\n\r\n", {bad}},
      {"HTTP/1.0 without Host", "GET /tag/a HTTP/1.0\r\n\r\n", {{200, "tag=a"}}},
      {"Host with a space", "GET /tag/a HTTP/1.1\r\nHost: a b\r\n\r\n" + smuggled, {bad}},
      {"Host with a path and user", "GET /tag/a HTTP/1.1\r\nHost: a/b@c\r\n\r\n" + smuggled, {bad}},
      {"Host listing two", "GET /tag/a HTTP/1.1\r\nHost: a, b\r\n\r\n" + smuggled, {bad}},
      {"Host with a port that is not one", "GET /tag/a HTTP/1.1\r\nHost: x:8o\r\n\r\n" + smuggled, {bad}},
      {"Host, IPv6 literal and port",
       "GET /tag/a HTTP/1.1\r\nHost: [::1]:8080\r\nConnection: close\r\n\r\n", {{200, "tag=a"}}},
      {"Host, name and port", "GET /tag/a HTTP/1.1\r\nHost: blog.example:80\r\nConnection: close\r\n\r\n",
       {{200, "tag=a"}}},
      {"Host empty", "GET /tag/a HTTP/1.1\r\nHost:\r\nConnection: close\r\n\r\n", {{200, "tag=a"}}},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int calls_before = error_handler_calls_.load();
    testnet::Connection connection(port_);
    connection.SendRaw(c.sent);
    std::vector<std::pair<int, std::string>> answers;
    for (testnet::Response r = connection.Read(); r.status != 0; r = connection.Read()) {
      answers.emplace_back(r.status, r.body);
    }
    EXPECT_EQ(answers, c.answers);
    // Refused requests are answered by the error handler, like other 400s.
    const auto refusals = std::count(c.answers.begin(), c.answers.end(), bad);
    EXPECT_EQ(error_handler_calls_.load() - calls_before, refusals);
  }
}

struct PiecesCase {
  const char* name;
  std::vector<std::string> pieces;  // sent with a pause before each but the first
  std::vector<std::pair<int, std::string>> answers;
};

// A request is read whole however its bytes are split in time, also when a
// pause outlasts the sweep that parks idle connections.
TEST_F(ServerTest, RequestsArrivingInPiecesAreReadWhole) {
  const std::vector<PiecesCase> cases = {
      {"request line, then the fields", {"GET /tag/a HTTP/1.1\r\n", "Host: x\r\n\r\n"}, {{200, "tag=a"}}},
      {"within the request line", {"GET /tag/", "b HTTP/1.1\r\nHost: x\r\n\r\n"}, {{200, "tag=b"}}},
      {"mid-field, in three pieces", {"GET /tag/c HTTP/1.1\r\nHo", "st: x\r\nAccept: */*\r\n", "\r\n"},
       {{200, "tag=c"}}},
      {"the second of two pipelined requests",
       {"GET /tag/d HTTP/1.1\r\nHost: x\r\n\r\nGET /tag/e HTTP/1.1\r\nHo", "st: x\r\n\r\n"},
       {{200, "tag=d"}, {200, "tag=e"}}},
      {"the body after a pause",
       {"POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n", "hel", "lo"}, {{200, "len=5 q="}}},
      {"a chunked body in pieces",
       {"POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nab", "c\r\n", "0\r\n\r\n"},
       {{200, "len=3 q="}}},
  };
  const std::vector<std::chrono::milliseconds> pauses = {std::chrono::milliseconds(300),
                                                         std::chrono::milliseconds(600),
                                                         std::chrono::milliseconds(1500)};
  struct Run {
    std::string name;
    std::vector<std::pair<int, std::string>> want, got;
  };
  std::vector<Run> runs;
  for (const PiecesCase& c : cases) {
    for (auto pause : pauses) runs.push_back({std::string(c.name) + ", " + std::to_string(pause.count()) + " ms", c.answers, {}});
  }
  // Every case at every pause at once, so the whole table takes the longest
  // pauses only once.
  std::vector<std::thread> clients;
  for (size_t i = 0; i < runs.size(); ++i) {
    clients.emplace_back([&, i] {
      const PiecesCase& c = cases[i / pauses.size()];
      testnet::Connection connection(port_);
      for (size_t piece = 0; piece < c.pieces.size(); ++piece) {
        if (piece > 0) std::this_thread::sleep_for(pauses[i % pauses.size()]);
        connection.SendRaw(c.pieces[piece]);
      }
      for (size_t answer = 0; answer < c.answers.size(); ++answer) {
        testnet::Response r = connection.Read();
        runs[i].got.emplace_back(r.status, r.body);
      }
    });
  }
  for (auto& client : clients) client.join();
  for (const Run& run : runs) EXPECT_EQ(run.got, run.want) << run.name;
}

// Handlers run on a stack of kCoroutineStack bytes with an inaccessible page
// right below it, so running past its end faults at once instead of writing
// over whatever memory lies there.
TEST_F(ServerTest, CoroutineStackEndsAtAGuardPage) {
  testnet::Response response = testnet::Get(port_, "/stack");
  ASSERT_EQ(response.status, 200) << response.body;
  std::istringstream description(response.body);
  std::string below;
  size_t depth = 0;
  description >> below >> depth;
  EXPECT_EQ(below, "---p") << response.body;
  EXPECT_LT(depth, kCoroutineStack) << response.body;
}

// With more requests blocked in store-like calls than there are I/O threads,
// other connections are still answered at once.
// Coroutine stacks in the process: a guard page right below a writable
// mapping of at least a stack's size (the kernel may merge it with memory
// mapped above it), but well below a thread's 8 MiB stack.
size_t CoroutineStacks() {
  const std::vector<Mapping> mappings = ProcessMappings();
  size_t stacks = 0;
  for (size_t i = 0; i + 1 < mappings.size(); ++i) {
    const Mapping& guard = mappings[i];
    const Mapping& stack = mappings[i + 1];
    if (guard.access == "---p" && guard.end - guard.start == 4096 && stack.start == guard.end &&
        stack.access == "rw-p" && stack.end - stack.start >= kCoroutineStack &&
        stack.end - stack.start < (size_t{4} << 20)) {
      ++stacks;
    }
  }
  return stacks;
}

// Connections that wait idle give their stacks back, keep what part of a
// request they have, and answer when the client goes on.
TEST_F(ServerTest, IdleConnectionsGiveUpTheirStacksAndStillAnswer) {
  constexpr int kIdle = 60;
  std::vector<std::unique_ptr<testnet::Connection>> connections;
  for (int i = 0; i < kIdle; ++i) {
    connections.push_back(std::make_unique<testnet::Connection>(port_));
    connections.back()->SendRaw("GET /tag/first HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_EQ(connections.back()->Read().status, 200);
  }
  testnet::Connection halfway(port_);
  halfway.SendRaw("GET /tag/half");
  const size_t busy = CoroutineStacks();
  EXPECT_GE(busy, size_t{kIdle});

  std::this_thread::sleep_for(2 * kIdleSweep + std::chrono::milliseconds(500));
  // At most the stacks each loop keeps for reuse remain, and the half request's.
  EXPECT_LE(CoroutineStacks(), size_t{16 * kIoThreads + 1});

  halfway.SendRaw("way HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(halfway.Read().body, "tag=halfway");
  for (int i = 0; i < kIdle; ++i) {
    connections[i]->SendRaw("GET /tag/again" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    testnet::Response again = connections[i]->Read();
    EXPECT_EQ(again.status, 200) << i;
    EXPECT_EQ(again.body, "tag=again" + std::to_string(i));
  }
}

TEST_F(ServerTest, BlockingHandlersDoNotStallOtherConnections) {
  constexpr int kBlocked = kIoThreads * 4;
  std::vector<std::future<testnet::Response>> slow;
  for (int i = 0; i < kBlocked; ++i) {
    slow.push_back(std::async(std::launch::async, [] { return testnet::Get(port_, "/slow"); }));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let them reach the blocking call

  testnet::Response fast = testnet::Get(port_, "/css/site.css");
  EXPECT_EQ(fast.status, 200);
  // Every slow request is still in its blocking call when the fast one was answered.
  for (auto& f : slow) {
    EXPECT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  }
  for (auto& f : slow) {
    testnet::Response r = f.get();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "slow");
  }
}

// Awaited work holds no thread of the server while it waits: more requests
// than the I/O and blocking threads together wait at once, each for its own
// second only, and blocking work, such as database calls, runs meanwhile.
TEST_F(ServerTest, AwaitedWorkHoldsNoThreadWhileItWaits) {
  constexpr int kAwaiting = 40;  // the server has 2 I/O and 16 blocking threads
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::future<testnet::Response>> awaiting;
  for (int i = 0; i < kAwaiting; ++i) {
    awaiting.push_back(std::async(std::launch::async, [] { return testnet::Get(port_, "/awaited"); }));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  testnet::Response quick = testnet::Get(port_, "/quick");
  EXPECT_EQ(quick.status, 200);
  EXPECT_EQ(quick.body, "quick");
  for (auto& f : awaiting) {
    EXPECT_EQ(f.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  }
  for (auto& f : awaiting) EXPECT_EQ(f.get().body, "awaited");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1800));
}

}  // namespace
}  // namespace http

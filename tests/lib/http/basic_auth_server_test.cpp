#include <gtest/gtest.h>

#include <thread>

#include "lib/encoding/base64.h"
#include "lib/http/basic_auth.h"
#include "lib/http/context.h"
#include "lib/http/cors.h"
#include "lib/http/server.h"
#include "tests/support/net/http_client.h"

namespace http {
namespace {

// A server with an "/admin" group behind basic authentication, a route
// beside it that only shares the first letters, and a second group with a
// realm of its own. The error handler marks what reached it.
class BasicAuthServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Settings settings;
    settings.io_threads = 1;
    settings.error_handler = [](Context& ctx, const errors::Error& error) -> errors::Result<> {
      ctx.Status(error.Status().value_or(500));
      ctx.SendString("E:" + error.Message());
      return {};
    };
    server_ = new Server(std::move(settings));
    Server& s = *server_;
    auto text = [](std::string body) {
      return [body](Context& ctx) -> errors::Result<> {
        ctx.SendString(body);
        return {};
      };
    };
    s.Get("/adm", text("adm"));
    auto admin = s.MakeGroup("/admin", BasicAuth({.users = {{"admin", "pa:ss"}}}));
    admin.Get("/", text("admin home"));
    admin.Get("/x", text("x"));
    auto staff = s.MakeGroup("/staff", BasicAuth({.users = {{"admin", "pa:ss"}}, .realm = "Staff"}));
    staff.Get("/", text("staff"));
    s.Use(Cors());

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
  }

  static inline Server* server_ = nullptr;
  static inline std::thread* serving_ = nullptr;
  static inline uint16_t port_ = 0;
};

const std::string kRight = "Authorization: Basic " + encoding::Base64Encode("admin:pa:ss");
const std::string kWrong = "Authorization: Basic " + encoding::Base64Encode("admin:pa:s");

TEST_F(BasicAuthServerTest, RefusalIsAnsweredAtOnce) {
  for (const std::string& header : {std::string(), kWrong}) {
    for (const char* path : {"/admin", "/admin/x", "/ADMIN/x", "/Admin/", "/administrator", "/admin-x"}) {
      SCOPED_TRACE(std::string(path) + " " + header);
      testnet::Response response = testnet::Get(port_, path, header.empty() ? std::vector<std::string>{}
                                                                           : std::vector<std::string>{header});
      EXPECT_EQ(response.status, 401);
      EXPECT_EQ(response.Header("WWW-Authenticate"), "basic realm=Restricted");
      EXPECT_EQ(response.body, "Unauthorized");
      EXPECT_EQ(response.Header("Content-Type"), "text/plain; charset=utf-8");
      // Nothing after the check saw the request: no cross-origin headers.
      EXPECT_FALSE(response.HasHeader("Access-Control-Allow-Origin"));
    }
  }
  // Other methods are refused the same way, before any route is looked at.
  testnet::Response post = testnet::Request(port_, "POST", "/admin/x");
  EXPECT_EQ(post.status, 401);
  EXPECT_EQ(post.body, "Unauthorized");
}

TEST_F(BasicAuthServerTest, AcceptedRequestsGoOnThroughTheChain) {
  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* body;
  };
  const Case cases[] = {
      {"GET", "/admin", 200, "admin home"},
      {"GET", "/ADMIN/x", 200, "x"},
      {"HEAD", "/admin/x", 200, ""},
      {"GET", "/administrator", 404, "E:Cannot GET /administrator"},
      {"POST", "/admin/x", 405, "E:Method Not Allowed"},
      {"GET", "/staff", 200, "staff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    testnet::Response response = testnet::Request(port_, c.method, c.path, {kRight});
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.body);
    EXPECT_FALSE(response.HasHeader("WWW-Authenticate"));
  }
}

TEST_F(BasicAuthServerTest, PathsOutsideTheGroupAreNotGuarded) {
  testnet::Response response = testnet::Get(port_, "/adm");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "adm");
  EXPECT_EQ(testnet::Get(port_, "/nothing").status, 404);
}

TEST_F(BasicAuthServerTest, ChallengeNamesTheGroupsRealm) {
  testnet::Response response = testnet::Get(port_, "/staff");
  EXPECT_EQ(response.status, 401);
  EXPECT_EQ(response.Header("WWW-Authenticate"), "basic realm=Staff");
}

}  // namespace
}  // namespace http

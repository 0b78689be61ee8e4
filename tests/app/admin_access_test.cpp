// Who gets into the administration area of the running blog, and the
// metrics page behind it.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <string>
#include <string_view>

#include "tests/app/admin_blog.h"

namespace {

using apptest::Has;

// The quoted attribute value of `html` that starts with `prefix`; empty when none does.
std::string QuotedFrom(std::string_view html, std::string_view prefix) {
  const size_t at = html.find("\"" + std::string(prefix));
  if (at == std::string_view::npos) return "";
  const size_t end = html.find('"', at + 1);
  return std::string(html.substr(at + 1, end - at - 1));
}

size_t Count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class AdminAccessTest : public apptest::AdminBlogTest {
 protected:
  int64_t Executed() {
    auto count = database_->StatusCounter("Com_stmt_execute");
    EXPECT_TRUE(count.has_value());
    return count.value_or(0);
  }
};

TEST_F(AdminAccessTest, EveryGuardedPathAsksForCredentialsAndRunsNoStatement) {
  // Far more wrong credentials than a client may send in a minute.
  extra_config_.push_back("LOGIN_FAILURES_PER_MINUTE=0");
  StartApp();
  const std::string right = encoding::Base64Encode(std::string(apptest::kAdminUser) + ":" + apptest::kAdminPassword);
  const std::vector<std::string> refused_headers = {
      "",
      "Authorization: Basic",
      "Authorization: Basic " + encoding::Base64Encode("author:s3cret"),
      "Authorization: Basic " + encoding::Base64Encode("Author:" + std::string(apptest::kAdminPassword)),
      "Authorization: Bearer " + right,
      "Authorization: Basic " + right.substr(1),
  };
  const int64_t before = Executed();
  for (const char* path : {"/admin", "/admin/", "/ADMIN/tag", "/administrator", "/admin-x", "/admin/metrics",
                           "/admin/article/edit/1", "/admin/nosuch"}) {
    for (const std::string& header : refused_headers) {
      SCOPED_TRACE(std::string(path) + " with " + header);
      std::vector<std::string> headers;
      if (!header.empty()) headers.push_back(header);
      for (const char* method : {"GET", "POST"}) {
        testnet::Response answer = testnet::Request(port_, method, path, headers);
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(answer.Header("WWW-Authenticate"), "basic realm=Restricted");
        EXPECT_EQ(answer.body, "Unauthorized");
      }
    }
  }
  EXPECT_EQ(Executed(), before);
  EXPECT_FALSE(Mail().has_value());
  EXPECT_EQ(testnet::WithoutStartLine(app_->Stderr()), "");

  // The scheme in capitals is accepted; so is a password holding ":".
  EXPECT_EQ(testnet::Get(port_, "/admin", {"Authorization: BASIC " + right}).status, 200);
  EXPECT_EQ(testnet::Get(port_, "/administrator", {"Authorization: basic " + right}).status, 404);
  EXPECT_EQ(AdminGet("/admin/tag/edit/abc").status, 404);
  EXPECT_EQ(AdminGet("/adm").status, 404);
}

TEST_F(AdminAccessTest, WithoutAPasswordThereIsNoAdministrationArea) {
  extra_config_ = {"ADMIN_USER=author", "ADMIN_PASSWORD="};
  StartApp();
  for (const char* path : {"/admin", "/admin/metrics", "/admin/tag"}) {
    testnet::Response page = AdminGet(path);
    EXPECT_EQ(page.status, 404) << path;
    EXPECT_FALSE(page.HasHeader("WWW-Authenticate")) << path;
    EXPECT_TRUE(Has(page, "Страница не найдена")) << path;
  }
}

TEST_F(AdminAccessTest, MetricsPageGivesSaneNumbersAsJsonAndADashboardOtherwise) {
  StartApp();
  testnet::Connection held(port_);  // an open connection the process must count
  ASSERT_TRUE(held.Connected());
  testnet::Response json = AdminGet("/admin/metrics", {"Accept: application/json"});
  ASSERT_EQ(json.status, 200);
  EXPECT_EQ(json.Header("Content-Type").rfind("application/json", 0), 0u);
  boost::json::value parsed = boost::json::parse(json.body);
  const auto& pid = parsed.at("pid");
  const auto& os = parsed.at("os");
  auto number = [](const boost::json::value& v) { return v.is_double() ? v.as_double() : double(v.to_number<int64_t>()); };
  EXPECT_GE(number(pid.at("cpu")), 0);
  EXPECT_GT(number(pid.at("ram")), 0);
  EXPECT_GE(number(pid.at("conns")), 1);
  EXPECT_GE(number(os.at("cpu")), 0);
  EXPECT_LE(number(os.at("cpu")), 100);
  EXPECT_GE(number(os.at("total_ram")), number(os.at("ram")));
  EXPECT_GT(number(os.at("ram")), 0);
  EXPECT_GE(number(os.at("load_avg")), 0);
  EXPECT_GE(number(os.at("conns")), number(pid.at("conns")));

  // The dashboard is an administration page: the one navigation with its
  // section marked, and the files it loads all served.
  testnet::Response html = AdminGet("/admin/metrics");
  ASSERT_EQ(html.status, 200);
  EXPECT_EQ(html.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(html.Header("Cache-Control"), "no-store");
  EXPECT_TRUE(Has(html, "<title>Метрики · Управление"));
  EXPECT_TRUE(Has(html, "<a href=\"/admin/metrics\" class=\"is-current\" aria-current=\"page\">Метрики</a>"));
  EXPECT_EQ(Count(html.body, "aria-current="), 1u);
  EXPECT_TRUE(Has(html, "data-poll-delay-ms=\"2800\""));
  const struct {
    const char* prefix;
    const char* type;
    size_t at_least;
  } loaded[] = {
      {"/admin/metrics/chart.js", "text/javascript", 10000},
      {"/js/metrics.js?v=", "text/javascript", 1000},
      {"/css/metrics.css?v=", "text/css", 500},
      {"/css/admin.css?v=", "text/css", 500},
  };
  for (const auto& file : loaded) {
    SCOPED_TRACE(file.prefix);
    const std::string address = QuotedFrom(html.body, file.prefix);
    ASSERT_FALSE(address.empty());
    testnet::Response got = AdminGet(address);
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.Header("Content-Type").rfind(file.type, 0), 0u) << got.Header("Content-Type");
    EXPECT_GE(got.body.size(), file.at_least);
  }

  testnet::Response head = testnet::Request(port_, "HEAD", "/admin/metrics", {Authorization()});
  EXPECT_EQ(head.status, 405);
  auto mail = Mail();
  ASSERT_TRUE(mail.has_value());
  EXPECT_NE(mail->bytes.find("Код: 405\r\nТекст: Method Not Allowed"), std::string::npos);
}

}  // namespace

namespace {

// Every answer of the administration area stays out of caches and frames:
// pages, forms, redirects, refusals and errors alike. Public pages keep
// their own headers.
TEST_F(AdminAccessTest, AdministrationAnswersAreNeitherKeptNorFramed) {
  StartApp();
  struct Case {
    const char* what;
    testnet::Response answer;
    int status;
  };
  const Case admin[] = {
      {"no credentials", testnet::Get(port_, "/admin"), 401},
      {"article list", AdminGet("/admin"), 200},
      {"tag list", AdminGet("/admin/tag"), 200},
      {"new article form", AdminGet("/admin/article/add"), 200},
      {"metrics page", AdminGet("/admin/metrics"), 200},
      {"metrics as JSON", AdminGet("/admin/metrics", {"Accept: application/json"}), 200},
      {"missing article", AdminGet("/admin/article/edit/999999"), 404},
      {"no such page", AdminGet("/admin/nosuch"), 404},
      {"cross-site post", AdminPost("/admin/tag/add", {}, {"Origin: https://evil.example"}), 403},
  };
  for (const Case& c : admin) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.answer.status, c.status);
    EXPECT_EQ(c.answer.Header("Cache-Control"), "no-store");
    EXPECT_EQ(c.answer.Header("X-Frame-Options"), "DENY");
    EXPECT_EQ(c.answer.Header("Content-Security-Policy"), "frame-ancestors 'none'");
  }
  for (const char* path : {"/", "/nosuch", "/css/site.css"}) {
    testnet::Response page = testnet::Get(port_, path);
    EXPECT_FALSE(page.HasHeader("X-Frame-Options")) << path;
    EXPECT_FALSE(page.HasHeader("Content-Security-Policy")) << path;
    EXPECT_NE(page.Header("Cache-Control"), "no-store") << path;
  }
}

}  // namespace

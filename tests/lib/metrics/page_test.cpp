#include "lib/metrics/page.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/http/context.h"
#include "lib/http/server.h"
#include "lib/http/views.h"
#include "lib/metrics/chart_script.h"
#include "lib/view/engine.h"
#include "tests/support/net/http_client.h"

namespace metrics {
namespace {

namespace fs = std::filesystem;

constexpr const char* kScript = "/* chart */ window.Chart = function () {};\n";

// The template engine over the test's own templates, as a server renders.
class EngineViews final : public http::Views {
 public:
  explicit EngineViews(const fs::path& dir) : engine_(dir.string(), ".html") {}
  errors::Result<> Load() override { return engine_.Load(); }
  errors::Result<> Render(std::string& out, std::string_view name, const view::Map& data,
                          std::string_view layout) const override {
    return engine_.Render(out, name, data, layout);
  }

 private:
  view::Engine engine_;
};

PageSettings Dashboard(std::string page, std::string layout, std::chrono::milliseconds period = kSamplePeriod) {
  PageSettings settings{.page = std::move(page), .layout = std::move(layout), .period = period};
  settings.data.Set("title", "Числа & графики");
  return settings;
}

// A server in this process with the page and the chart script where the blog
// puts them, templates that print what the page hands them, and an error
// handler that shows what reached it.
class MetricsPageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/metrics-test.XXXXXX";
    dir_ = new fs::path(::mkdtemp(pattern));
    std::ofstream(*dir_ / "chart.min.js") << kScript;
    fs::create_directory(*dir_ / "admin");
    std::ofstream(*dir_ / "admin" / "frame.html") << "<!DOCTYPE html><main>{{ embed }}</main>";
    std::ofstream(*dir_ / "admin" / "dash.html")
        << "<h1>{{ .title }}</h1><div data-delay=\"{{ .pollDelayMs }}\"></div>";

    http::Settings settings;
    settings.io_threads = 2;
    settings.views = std::make_shared<EngineViews>(*dir_);
    settings.error_handler = [](http::Context& ctx, const errors::Error& error) -> errors::Result<> {
      ctx.Status(error.Status().value_or(500));
      ctx.SendString("E:" + error.Message());
      return {};
    };
    server_ = new http::Server(std::move(settings));
    http::Handler page = MetricsPage(Dashboard("admin/dash", "admin/frame"));
    server_->Get("/admin/metrics", page);
    // The same handler for every method, to show it refuses them itself.
    server_->All("/any/metrics", page);
    server_->Get("/fast/metrics", MetricsPage(Dashboard("admin/dash", "", std::chrono::milliseconds(1000))));
    server_->Get("/broken/metrics", MetricsPage(Dashboard("admin/nosuch", "admin/frame")));
    server_->Get("/admin/metrics/chart.js", ChartScript((*dir_ / "chart.min.js").string()));
    server_->Get("/missing/chart.js", ChartScript((*dir_ / "none.js").string()));
    server_->Get("/debian/chart.js", ChartScript());
    auto bound = server_->Bind("127.0.0.1:0");
    ASSERT_TRUE(bound.has_value());
    port_ = *bound;
    serving_ = new std::thread([] { (void)server_->Serve(); });
  }

  static void TearDownTestSuite() {
    server_->Stop();
    serving_->join();
    delete serving_;
    delete server_;
    fs::remove_all(*dir_);
    delete dir_;
  }

  static inline fs::path* dir_ = nullptr;
  static inline http::Server* server_ = nullptr;
  static inline std::thread* serving_ = nullptr;
  static inline uint16_t port_ = 0;
};

enum class Body { Json, Script, DebianScript, Exact };

// The dashboard of /admin/metrics: the page inside its layout, with the data
// it was given and the delay of the 3-second sampler.
constexpr const char* kDashboard =
    "<!DOCTYPE html><main><h1>Числа &amp; графики</h1><div data-delay=\"2800\"></div></main>";

struct PageCase {
  const char* method;
  const char* path;
  std::vector<std::string> headers;
  int status;
  std::vector<std::pair<std::string, std::string>> expect_headers;
  Body body;
  std::string exact = {};  // for Body::Exact
};

TEST_F(MetricsPageTest, Answers) {
  const std::string missing = "E:metrics: reading " + (*dir_ / "none.js").string() + ": No such file or directory";
  const PageCase cases[] = {
      {"GET", "/admin/metrics", {"Accept: application/json"}, 200,
       {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}}, Body::Json},
      {"GET", "/admin/metrics", {}, 200,
       {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}}, Body::Exact, kDashboard},
      // Only that exact Accept value asks for JSON.
      {"GET", "/admin/metrics", {"Accept: application/json, text/html"}, 200,
       {{"Content-Type", "text/html; charset=utf-8"}}, Body::Exact, kDashboard},
      {"GET", "/admin/metrics", {"Accept: text/html,application/xhtml+xml"}, 200,
       {{"Content-Type", "text/html; charset=utf-8"}}, Body::Exact, kDashboard},
      {"GET", "/admin/metrics", {"Accept: Application/JSON"}, 200,
       {{"Content-Type", "text/html; charset=utf-8"}}, Body::Exact, kDashboard},
      {"GET", "/admin/metrics", {"Accept: */*"}, 200, {{"Content-Type", "text/html; charset=utf-8"}},
       Body::Exact, kDashboard},
      // Without a layout, the page alone; the delay follows the sampler's period.
      {"GET", "/fast/metrics", {}, 200, {{"Cache-Control", "no-store"}}, Body::Exact,
       "<h1>Числа &amp; графики</h1><div data-delay=\"800\"></div>"},
      // A template that is not there is the render's error, and JSON still comes.
      {"GET", "/broken/metrics", {}, 500, {{"Cache-Control", "no-store"}}, Body::Exact,
       "E:render: template admin/nosuch does not exist"},
      {"GET", "/broken/metrics", {"Accept: application/json"}, 200, {{"Content-Type", "application/json"}},
       Body::Json},
      {"POST", "/any/metrics", {"Accept: application/json"}, 405, {{"Allow", "GET"}}, Body::Exact,
       "E:Method Not Allowed"},
      {"DELETE", "/any/metrics", {}, 405, {{"Allow", "GET"}}, Body::Exact, "E:Method Not Allowed"},
      {"GET", "/admin/metrics/chart.js", {}, 200,
       {{"Content-Type", "text/javascript; charset=utf-8"}, {"Cache-Control", "private, max-age=2592000"}},
       Body::Script},
      {"GET", "/missing/chart.js", {}, 500, {}, Body::Exact, missing},
      // The default is the packaged UMD build the dashboard is written for.
      {"GET", "/debian/chart.js", {}, 200, {{"Content-Type", "text/javascript; charset=utf-8"}}, Body::DebianScript},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + (c.headers.empty() ? "" : " " + c.headers[0]));
    testnet::Response response = testnet::Request(port_, c.method, c.path, c.headers);
    EXPECT_EQ(response.status, c.status);
    for (const auto& [name, value] : c.expect_headers) EXPECT_EQ(response.Header(name), value) << name;
    switch (c.body) {
      case Body::Json: {
        boost::system::error_code ec;
        boost::json::value parsed = boost::json::parse(response.body, ec);
        EXPECT_FALSE(ec) << response.body;
        break;
      }
      case Body::Script:
        EXPECT_EQ(response.body, kScript);
        break;
      case Body::DebianScript:
        EXPECT_TRUE(response.body.starts_with("/*!\n * Chart.js v3.")) << response.body.substr(0, 40);
        break;
      case Body::Exact:
        EXPECT_EQ(response.body, c.exact);
        break;
    }
  }
}

// HEAD reaches the page with GET's route and is refused there; the response
// to HEAD carries no body, so only the status and headers show it.
TEST_F(MetricsPageTest, HeadIsNotAllowed) {
  testnet::Connection connection(port_);
  ASSERT_TRUE(connection.Connected());
  connection.SendRaw("HEAD /admin/metrics HTTP/1.1\r\nHost: t\r\nAccept: application/json\r\n\r\n");
  testnet::Response response = connection.Read(/*head=*/true);
  EXPECT_EQ(response.status, 405);
  EXPECT_EQ(response.Header("Allow"), "GET");
  EXPECT_EQ(response.Header("Content-Length"), std::to_string(std::string("E:Method Not Allowed").size()));
}

TEST_F(MetricsPageTest, JsonHoldsTheNineValuesOfThisProcess) {
  testnet::Response response = testnet::Get(port_, "/admin/metrics", {"Accept: application/json"});
  ASSERT_EQ(response.status, 200);
  boost::system::error_code ec;
  boost::json::value parsed = boost::json::parse(response.body, ec);
  ASSERT_FALSE(ec) << response.body;
  const boost::json::object& root = parsed.as_object();
  ASSERT_EQ(root.size(), 2u);
  const boost::json::object& pid = root.at("pid").as_object();
  const boost::json::object& os = root.at("os").as_object();
  ASSERT_EQ(pid.size(), 3u);
  ASSERT_EQ(os.size(), 5u);
  for (const auto* object : {&pid, &os}) {
    for (const auto& [key, value] : *object) EXPECT_TRUE(value.is_number()) << key;
  }
  const double ram = pid.at("ram").to_number<double>();
  EXPECT_GT(ram, 0);
  EXPECT_GE(os.at("total_ram").to_number<double>(), os.at("ram").to_number<double>());
  EXPECT_GE(os.at("ram").to_number<double>(), ram);
  EXPECT_GE(os.at("cpu").to_number<double>(), 0);
  EXPECT_LE(os.at("cpu").to_number<double>(), 100);
  EXPECT_GE(pid.at("cpu").to_number<double>(), 0);
  EXPECT_GE(os.at("load_avg").to_number<double>(), 0);
  EXPECT_GE(os.at("conns").to_number<double>(), pid.at("conns").to_number<double>());
}

}  // namespace
}  // namespace metrics

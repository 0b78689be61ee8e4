// /admin/metrics as a Prometheus server scrapes it: the text format behind
// the administration's password, read by real parsers, with counts that
// follow the requests served.
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>

#include "internal/services/config/report_limiter.h"
#include "tests/app/admin_blog.h"

namespace {

constexpr const char* kExposition = "text/plain; version=0.0.4; charset=utf-8";

// The value of the sample written exactly as `series` (name and labels);
// -1 when the scrape has none.
double Value(const std::string& scrape, const std::string& series) {
  // The space closes the name: "blog_cache_hits" does not find "blog_cache_hits_total 4".
  const std::string line_start = series + " ";
  for (size_t at = scrape.find(line_start); at != std::string::npos; at = scrape.find(line_start, at + 1)) {
    // Only a match at the start of a line counts. A HELP or TYPE line also holds the name followed
    // by a space, but after "# HELP ", so the search goes on past it.
    if (at == 0 || scrape[at - 1] == '\n') return std::stod(scrape.substr(at + line_start.size()));
  }
  // The counts checked here are not negative, so a missing sample cannot pass for a 0.
  return -1;
}

// Runs `command` with `input` on its standard input; its exit status and
// what it printed.
std::pair<int, std::string> RunWithInput(const std::string& command, const std::string& input) {
  // The process id keeps test processes running side by side from overwriting each other's input.
  const std::string path = testing::TempDir() + "scrape-" + std::to_string(::getpid()) + ".txt";
  std::ofstream(path) << input;
  FILE* pipe = ::popen((command + " < " + path + " 2>&1").c_str(), "r");
  std::string out;
  char buffer[4096];
  // Read to the end before pclose, or the command could be stopped by a pipe nobody empties. Its
  // error output is in here too, through 2>&1.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = ::pclose(pipe);
  std::remove(path.c_str());
  // pclose returns a wait status, not the exit code: an exit with 1 has to be unpacked by
  // WEXITSTATUS. A command ended by a signal gives -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class MetricsScrapeTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    AdminBlogTest::SetUp();
    ASSERT_TRUE(database_->Exec(apptest::DemoContent()).has_value());
    StartApp();
  }

  testnet::Response Scrape(const std::string& path = "/admin/metrics",
                           std::vector<std::string> headers = {"Accept: text/plain; version=0.0.4"}) const {
    return AdminGet(path, std::move(headers));
  }
};

TEST_F(MetricsScrapeTest, TheTextFormatWhenAskedTheOtherAnswersAsBefore) {
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> headers;
    std::string content_type;
  };
  // The first Accept ranks OpenMetrics highest, having no q, and text/plain at 0.5, yet the answer
  // is the 0.0.4 text. Without a version, text/plain gets the HTML page.
  const Case cases[] = {
      {"a scraper's Accept", "/admin/metrics",
       {"Accept: application/openmetrics-text;version=1.0.0,text/plain;version=0.0.4;q=0.5,*/*;q=0.1"},
       kExposition},
      {"the plain Accept", "/admin/metrics", {"Accept: text/plain; version=0.0.4"}, kExposition},
      {"the query", "/admin/metrics?format=prometheus", {}, kExposition},
      {"JSON", "/admin/metrics", {"Accept: application/json"}, "application/json"},
      {"a browser", "/admin/metrics", {"Accept: text/html,*/*;q=0.8"}, "text/html; charset=utf-8"},
      {"text/plain of no version", "/admin/metrics", {"Accept: text/plain"}, "text/html; charset=utf-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testnet::Response answer = Scrape(c.path, c.headers);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.Header("Content-Type"), c.content_type);
    EXPECT_EQ(answer.Header("Cache-Control"), "no-store");
  }
  for (const char* path : {"/admin/metrics", "/admin/metrics?format=prometheus"}) {
    // Sent by testnet::Get without the Authorization header, unlike Scrape. The body is searched
    // for the metrics' prefix, so a 401 that still carried the numbers would fail.
    testnet::Response refused = testnet::Get(port_, path, {"Accept: text/plain; version=0.0.4"});
    EXPECT_EQ(refused.status, 401) << path;
    EXPECT_EQ(refused.body.find("blog_"), std::string::npos) << path;
  }
}

TEST_F(MetricsScrapeTest, CountsFollowTheRequestsAndRealParsersReadIt) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Page("/").status, 200);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Page("/no/such/page").status, 404);
  ASSERT_EQ(Page("/robots.txt").status, 200);

  testnet::Response answer = Scrape();
  ASSERT_EQ(answer.status, 200);
  const std::string& scrape = answer.body;
  EXPECT_EQ(Value(scrape, R"(blog_http_requests_total{route="/",code="200"})"), 5) << scrape;
  // Unknown paths are counted together under "(none)". The raw string needs its delimiter x
  // because the label itself contains a parenthesis followed by a quote, which would end a plain
  // one.
  EXPECT_EQ(Value(scrape, R"x(blog_http_requests_total{route="(none)",code="404"})x"), 2);
  EXPECT_EQ(Value(scrape, R"(blog_http_requests_total{route="/robots.txt",code="200"})"), 1);
  // The scrape counts itself only once answered.
  EXPECT_EQ(Value(scrape, R"(blog_http_request_duration_seconds_bucket{le="+Inf"})"), 8);
  // 5 + 2 + 1 = 8 requests. Buckets are cumulative, so the +Inf one has to equal this count.
  EXPECT_EQ(Value(scrape, "blog_http_request_duration_seconds_count"), 8);
  EXPECT_GT(Value(scrape, "blog_http_request_duration_seconds_sum"), 0);
  EXPECT_EQ(Value(scrape, "blog_cache_misses_total"), 1);
  // The first of the five requests for the front page misses and fills the cache, the other four
  // hit.
  EXPECT_EQ(Value(scrape, "blog_cache_hits_total"), 4);
  EXPECT_GE(Value(scrape, "blog_cache_entries"), 1);
  EXPECT_GT(Value(scrape, "blog_cache_bytes"), 0);
  EXPECT_GT(Value(scrape, "blog_db_statements_total"), 0);
  // The probes of the additive tables, which this database lacks, failed.
  const double failed = Value(scrape, "blog_db_statement_failures_total");
  // Shows only that the sample is there, as a missing one reads -1. The value serves as the
  // baseline for the failure provoked below.
  EXPECT_GE(failed, 0);
  EXPECT_EQ(Value(scrape, "blog_db_connections_in_use"), 0);
  EXPECT_GE(Value(scrape, "blog_db_connections_opened_total"), 1);
  EXPECT_EQ(Value(scrape, "blog_mails_sent_total"), 0);
  EXPECT_EQ(Value(scrape, "blog_search_documents"), 0);
  EXPECT_GT(Value(scrape, "process_resident_memory_bytes"), 1e6);
  EXPECT_GT(Value(scrape, "process_cpu_seconds_total"), 0);

  // A failing page: its statement counts as failed, its report as mailed.
  ASSERT_EQ(Page("/search?q=go").status, 200);
  // Dropped after the search, which needs to succeed: the document count is 0 before it and above
  // 0 in the next scrape.
  ASSERT_TRUE(database_->Exec("DROP TABLE tag").has_value());
  ASSERT_EQ(Page("/tag/x").status, 500);
  const std::string later = Scrape().body;
  EXPECT_EQ(Value(later, "blog_db_statement_failures_total"), failed + 1) << later;
  EXPECT_EQ(Value(later, "blog_mails_sent_total"), 1);
  // The label is the route's pattern, not the path asked for, so /tag/x is counted under
  // /tag/:tag.
  EXPECT_EQ(Value(later, R"(blog_http_requests_total{route="/tag/:tag",code="500"})"), 1);
  EXPECT_GT(Value(later, "blog_search_documents"), 0);
  EXPECT_EQ(Value(later, "blog_reports_counted_total"), 0);

  // Past the mails of one kind in a minute, reports are only counted.
  for (int i = 0; i <= config::kReportsAlikePerWindow; ++i) ASSERT_EQ(testnet::Request(port_, "POST", "/").status, 405);
  const std::string flooded = Scrape().body;
  EXPECT_EQ(Value(flooded, "blog_reports_counted_total"), 1) << flooded;
  EXPECT_EQ(Value(flooded, "blog_mails_sent_total"), 1 + config::kReportsAlikePerWindow);

  auto [promtool, lint] = RunWithInput("promtool check metrics", later);
  EXPECT_EQ(promtool, 0) << lint;
  // Empty output is required besides the exit status, so a remark that leaves the status at 0
  // fails as well.
  EXPECT_EQ(lint, "") << lint;
  // The script prints the number of samples over all families. The check below subtracts the "#"
  // signs from the line count, which works while each HELP or TYPE line holds just one and no
  // sample holds any: 10 lines with 4 signs give 6 samples.
  auto [python, families] = RunWithInput(
      "/usr/bin/python3 -c 'import sys; from prometheus_client.parser import text_string_to_metric_families as f; "
      "print(sum(len(m.samples) for m in f(sys.stdin.read())))'",
      later);
  EXPECT_EQ(python, 0) << families;
  // Every line but the HELP and TYPE ones is a sample.
  EXPECT_EQ(std::stoi(families), std::count(later.begin(), later.end(), '\n') - std::count(later.begin(), later.end(), '#'))
      << later;
}

}  // namespace

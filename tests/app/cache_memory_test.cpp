// The page cache of the running blog under addresses that the database
// matches loosely: every spelling of an article is cached, all of them show
// the same page, and a flood of spellings leaves the process's memory flat.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/running_blog.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUrl = "go-concurrency-patterns";

// An article of the usual size with a tag, and two more for the sidebar.
std::string Seed() {
  std::string text;
  while (text.size() < 7000) text += "<p>Горутины и каналы: как не потерять ни одной. </p>";
  return "INSERT INTO article (id, url, publish_time, title, text, preview_text, meta_keywords, meta_desc, is_active) "
         "VALUES (1, '" +
         std::string(kUrl) + "', '2023-02-28 10:00:00', 'Шаблоны конкурентности', '" + text +
         "', 'превью', 'go', 'описание', 1),"
         " (2, 'php-types', '2022-01-09 08:00:00', 'Типы в PHP', '<p>два</p>', NULL, NULL, NULL, 1),"
         " (3, 'binary-search', '2021-06-15 00:00:00', 'Бинарный поиск', '<p>три</p>', NULL, NULL, NULL, 1);"
         "INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go');"
         "INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1)";
}

// The n-th spelling of `url` that differs from it in letter case only.
std::string CaseSpelling(std::string_view url, uint64_t n) {
  std::string spelling(url);
  for (char& c : spelling) {
    if (!std::isalpha(static_cast<unsigned char>(c))) continue;
    if (n & 1) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    n >>= 1;
  }
  return spelling;
}

// The blog's process id: the process whose command line names its config.
std::optional<int> PidOf(const fs::path& config) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.find(config.string()) != std::string::npos) return std::stoi(name);
  }
  return std::nullopt;
}

// Resident memory of a process in KiB, from VmRSS in /proc/PID/status.
int64_t ResidentKiB(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

class CacheMemoryTest : public apptest::RunningBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::RunningBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(Seed()).has_value());
    StartApp();
  }

  template <class F>
  int64_t StatementsDuring(F&& request) {
    auto before = database_->StatusCounter("Com_stmt_execute");
    request();
    auto after = database_->StatusCounter("Com_stmt_execute");
    EXPECT_TRUE(before.has_value() && after.has_value());
    return *after - *before;
  }

  // Requests /article/ followed by the spellings [first, first + count) on
  // a few keep-alive connections at once; the number answered with 200.
  int64_t Flood(uint64_t first, uint64_t count) {
    constexpr int kConnections = 4;
    std::vector<int64_t> ok(kConnections, 0);
    std::vector<std::thread> clients;
    for (int c = 0; c < kConnections; ++c) {
      clients.emplace_back([&, c] {
        testnet::Connection connection(port_);
        for (uint64_t n = first + c; n < first + count; n += kConnections) {
          connection.SendRaw("GET /article/" + CaseSpelling(kUrl, n) + " HTTP/1.1\r\nHost: blog\r\n\r\n");
          ok[c] += connection.Read().status == 200;
        }
      });
    }
    for (auto& client : clients) client.join();
    int64_t total = 0;
    for (int64_t n : ok) total += n;
    return total;
  }
};

using apptest::Has;

TEST_F(CacheMemoryTest, EverySpellingIsCachedAndShowsTheSamePage) {
  const std::string own = std::string("/article/") + kUrl;
  testnet::Response canonical = Page(own);
  ASSERT_EQ(canonical.status, 200);
  ASSERT_TRUE(Has(canonical, "Шаблоны конкурентности"));
  testnet::Response tag = Page("/tag/go");
  ASSERT_EQ(tag.status, 200);

  struct Spelling {
    std::string path;
    const testnet::Response* same_as;
  };
  const Spelling spellings[] = {
      {"/article/GO-CONCURRENCY-PATTERNS", &canonical},
      {"/article/gO-cOnCuRrEnCy-PaTtErNs", &canonical},
      {"/article/gó-cóncurrency-pattérns", &canonical},  // raw UTF-8: accents match loosely too
      {"/article/GÓ-CÓNÇÜRRÉÑÇÝ-PÁTTÉRÑS", &canonical},
      {"/tag/GO", &tag},
      {"/tag/Gó", &tag},
  };
  for (const Spelling& s : spellings) {
    SCOPED_TRACE(s.path);
    testnet::Response first;
    EXPECT_GT(StatementsDuring([&] { first = Page(s.path); }), 0) << "a new spelling is a key of its own";
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body, s.same_as->body);
    testnet::Response again;
    EXPECT_EQ(StatementsDuring([&] { again = Page(s.path); }), 0);
    EXPECT_EQ(again.body, s.same_as->body);
  }
  EXPECT_EQ(StatementsDuring([&] { EXPECT_EQ(Page(own).body, canonical.body); }), 0);
}

TEST_F(CacheMemoryTest, AFloodOfSpellingsLeavesResidentMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitized process's resident memory is mostly the sanitizer's shadow and freed-block quarantine";
#endif
  for (const char* path : {"/", "/tag/go", "/article/go-concurrency-patterns"}) ASSERT_EQ(Page(path).status, 200);
  auto pid = PidOf(app_->ConfigPath());
  ASSERT_TRUE(pid.has_value());

  // Warm up the server's own buffers, threads and connections first.
  constexpr uint64_t kWarmUp = 2000;
  constexpr uint64_t kSpellings = 20000;
  ASSERT_EQ(Flood(1, kWarmUp), static_cast<int64_t>(kWarmUp));
  int64_t before = ResidentKiB(*pid);
  ASSERT_GT(before, 0);
  ASSERT_EQ(Flood(1 + kWarmUp, kSpellings), static_cast<int64_t>(kSpellings));
  int64_t after = ResidentKiB(*pid);
  // Each spelling costs its key; a copy of the page each would be 150 MiB.
  EXPECT_LT(after - before, 8 * 1024) << "resident memory grew from " << before << " to " << after << " KiB";

  // The ordinary pages and the spellings are still served from memory.
  for (const char* path : {"/", "/tag/go", "/article/go-concurrency-patterns"}) {
    EXPECT_EQ(StatementsDuring([&] { EXPECT_EQ(Page(path).status, 200); }), 0) << path;
  }
  std::string spelled = "/article/" + CaseSpelling(kUrl, kWarmUp + kSpellings);
  EXPECT_EQ(StatementsDuring([&] { EXPECT_EQ(Page(spelled).status, 200); }), 0) << spelled;
}

}  // namespace

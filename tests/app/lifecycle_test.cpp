// The blog's process as an operator runs it: the address it listens on, the
// lines it logs, and how SIGTERM ends it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <set>
#include <thread>

#include "tests/app/admin_blog.h"
#include "tests/support/pictures/pictures.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// Makes one blocking TCP connect and closes the descriptor whatever came of it, so a polling loop
// can call it again and again without running out of them. No bytes are sent.
bool CanConnect(const char* ip, uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port goes in network byte order: 8080, which is 0x1F90, is stored as the bytes 1F 90.
  addr.sin_port = htons(port);
  ::inet_pton(AF_INET, ip, &addr.sin_addr);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Splits at line feeds, and the one that ends the log adds no empty element: "a\nb\n" gives two
// lines, an empty log none. The tests below rely on this when they compare the size with the
// number of lines logged.
std::vector<std::string> Lines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LifecycleTest : public apptest::AdminBlogTest {};

TEST_F(LifecycleTest, StartLineNamesAddressVersionFeaturesAndTables) {
  // The table is made before the start because the start line reports which tables it found: this
  // one moves to "tables found", the other three stay "missing".
  ASSERT_TRUE(database_->Exec("CREATE TABLE cache_generation (id INT PRIMARY KEY)").has_value());
  extra_config_.push_back("HTTP_CACHING=true");
  StartApp();
  const std::vector<std::string> lines = Lines(app_->Stderr());
  // Exactly one line: a warning beside the start line would fail here, before the pattern is
  // tried.
  ASSERT_EQ(lines.size(), 1u) << app_->Stderr();
  const std::regex start(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d listening on 0\.0\.0\.0:(\d+), version (\S+); )"
                         R"(on: admin, mail, http caching; off: analytics, cache sync, graceful stop; )"
                         R"(tables found: cache_generation; missing: article_source, article_schedule, media_alt)");
  std::smatch match;
  // regex_match has to cover the whole line, so text added at either end fails too. The match
  // keeps iterators into lines[0], which therefore has to outlive it.
  ASSERT_TRUE(std::regex_match(lines[0], match, start)) << lines[0];
  EXPECT_EQ(match[1], std::to_string(port_));
  EXPECT_NE(match[2], "");
}

TEST_F(LifecycleTest, ListensOnlyOnTheConfiguredAddress) {
  extra_config_.push_back("LISTEN_ADDRESS=127.0.0.2");
  // The process is built here directly, so the test does its own waiting for the port in the loop
  // below, at the address it configured.
  app_ = std::make_unique<testnet::AppProcess>(testnet::AppOptions::WithConfig(Config(servers.plainPort)));
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  // Ends when the port opens, the process exits or 15 s pass. The assertion after it connects once
  // more to tell success from the other two.
  while (!CanConnect("127.0.0.2", port_) && app_->Running() && Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  ASSERT_TRUE(CanConnect("127.0.0.2", port_)) << app_->Stderr();
  EXPECT_FALSE(CanConnect("127.0.0.1", port_));
  // The log's writer thread writes the start line a moment after the port opens.
  EXPECT_TRUE(app_->StderrShows("listening on 127.0.0.2:" + std::to_string(port_) + ",")) << app_->Stderr();
}

TEST_F(LifecycleTest, AValueWithASecondEqualsSignIsTakenUpToItWithAWarning) {
  // Assigned, not appended: these two entries replace whatever extra settings were there.
  // "Secret=Pass" is cut at its "=", which leaves "Secret" as the password.
  extra_config_ = {"ADMIN_USER=author", "ADMIN_PASSWORD=Secret=Pass"};
  StartApp();
  ASSERT_TRUE(app_->StderrShows(" listening on ")) << app_->Stderr();  // the log's writer comes a moment later
  const std::vector<std::string> lines = Lines(app_->Stderr());
  // The warning comes first and the start line second.
  ASSERT_EQ(lines.size(), 2u) << app_->Stderr();
  EXPECT_TRUE(lines[0].ends_with(" configuration: the line of ADMIN_PASSWORD holds a second \"=\": its value is "
                                 "taken up to it"))
      << lines[0];
  // The search is case-sensitive, so the "ADMIN_PASSWORD" in the warning does not match; only the
  // part of the value that was cut off would.
  EXPECT_EQ(app_->Stderr().find("Pass"), std::string::npos) << "a value was logged";
  const std::string basic = "Authorization: Basic " + encoding::Base64Encode("author:Secret");
  EXPECT_EQ(testnet::Get(port_, "/admin/tag", {basic}).status, 200);
}

// With the SMTP settings empty nothing is mailed, yet every internal failure
// leaves its line.
TEST_F(LifecycleTest, FailuresAreLoggedWithoutMail) {
  // Appended, so the fixture's other extra settings stay.
  extra_config_.insert(extra_config_.end(), {"SMTP_HOST=", "SMTP_PASSWORD="});
  own_web_ = true;
  StartApp();
  // The media folder turned into a file: the picture cannot be stored.
  const fs::path media = app_->Root() / "web" / "media";
  // The folder has to go first, as a file cannot be opened for writing under the name of a
  // directory. The temporary stream on the next line closes at the end of its statement, so the
  // file is complete before the upload.
  fs::remove_all(media);
  std::ofstream(media) << "not a folder";
  const std::string boundary = "----lifecycle";
  // Each delimiter is the boundary with two more dashes in front, so "----lifecycle" appears in
  // the body with six; the last one also ends in two dashes.
  const std::string body = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"dot.png\"\r\n"
                           "Content-Type: image/png\r\n\r\n" +
                           testpictures::Read("dot.png") + "\r\n--" + boundary + "--\r\n";
  testnet::Response upload = testnet::Request(
      port_, "POST", "/admin/media", {Authorization(), "Content-Type: multipart/form-data; boundary=" + boundary}, body);
  EXPECT_EQ(upload.status, 500);
  // The database loses a table: its pages fail.
  ASSERT_TRUE(database_->Exec("DROP TABLE article").has_value());
  EXPECT_EQ(Page("/").status, 500);
  EXPECT_EQ(Page("/article/any").status, 500);

  // The log's writer thread writes a moment after the answers went out.
  std::vector<std::string> lines;
  // The start line is taken out before counting, so three lines mean three failures. After 5 s the
  // loop gives up and the size assertion prints the log.
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       lines.size() < 3 && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lines = Lines(testnet::WithoutStartLine(app_->Stderr()));
  }
  ASSERT_EQ(lines.size(), 3u) << app_->Stderr();
  EXPECT_NE(lines[0].find(" error 500 \""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("media"), std::string::npos) << lines[0];
  // 1146 is MySQL's error for a table that does not exist, once for each of the two pages.
  for (size_t i : {1, 2}) EXPECT_NE(lines[i].find(" error 500 \"Error 1146"), std::string::npos) << lines[i];
  EXPECT_FALSE(Mail().has_value());
}

TEST(LifecycleStart, AnUnreachableDatabaseIsTriedAgainWithGrowingPauses) {
  const uint16_t port = testnet::FreePort();
  const uint16_t dead = testnet::FreePort();
  // Taken before the process is made, so the time measured also includes its start; the upper
  // bound of 10 s leaves room for that.
  const Clock::time_point start = Clock::now();
  testnet::AppProcess app(testnet::AppOptions::WithConfig(
      {"APP_PORT=" + std::to_string(port), "DB_HOST=127.0.0.1", "DB_PORT=" + std::to_string(dead), "DB_USER=u",
       "DB_PASSWORD=pw-not-logged", "DB_NAME=x", "DB_WAIT_SECONDS=6"}));
  EXPECT_EQ(app.WaitExit(20000), 1);
  const auto took = Clock::now() - start;
  const std::vector<std::string> lines = Lines(app.Stderr());
  // The pauses of 1, 2 and 3 s add up to the 6 s of DB_WAIT_SECONDS: attempts at about 0, 1, 3 and
  // 6 s, the fourth being the last. Each leaves one line.
  ASSERT_EQ(lines.size(), 4u) << app.Stderr();
  const std::string where = "database 127.0.0.1:" + std::to_string(dead) + " (DB_HOST and DB_PORT of " +
                            app.ConfigPath().string() + "): Error 2002: ";
  const char* pauses[] = {"; trying again in 1 s", "; trying again in 2 s", "; trying again in 3 s"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(lines[i].find(where), std::string::npos) << lines[i];
    EXPECT_TRUE(lines[i].ends_with(pauses[i])) << lines[i];
  }
  EXPECT_NE(lines[3].find(where), std::string::npos) << lines[3];
  EXPECT_EQ(app.Stderr().find("pw-not-logged"), std::string::npos);
  EXPECT_GE(took, std::chrono::seconds(6));
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(LifecycleTest, WithoutAStopGraceSigtermEndsTheProcessAtOnce) {
  StartApp();
  app_->Signal(SIGTERM);
  // SIGTERM is 15, so 143 is expected, the shell's convention for a process ended by a signal; the
  // stop with a grace below ends with 0.
  EXPECT_EQ(app_->WaitExit(5000), 128 + SIGTERM);
}

// SIGTERM during slow saves and a stream of reads: what was under way is
// answered, nothing new starts, and every save is either stored with its
// redirect or not stored at all.
TEST_F(LifecycleTest, SigtermWithAStopGraceFinishesWhatItStarted) {
  // 50 saves of 0.2 s, one after another, need about 10 s. The signal comes after 1.5 s, when some
  // seven can be stored and the rest are still waiting.
  constexpr int kSavers = 10, kSavesEach = 5, kReaders = 4;
  // Each insert of a tag takes 0.2 s, under the one lock of the changes.
  ASSERT_TRUE(database_->Exec("CREATE TRIGGER slow_tag BEFORE INSERT ON tag FOR EACH ROW SET @slept = SLEEP(0.2)")
                  .has_value());
  extra_config_.push_back("STOP_GRACE_SECONDS=10");
  StartApp();

  testnet::Connection idle(port_);
  // One answered request first, so that the connection is an established keep-alive one with
  // nothing under way when the signal comes.
  idle.SendRaw("GET /robots.txt HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_EQ(idle.Read().status, 200);

  std::atomic<bool> signalled{false};
  struct Save {
    std::string url;
    int status = 0;
  };
  std::vector<std::future<std::vector<Save>>> savers;
  for (int s = 0; s < kSavers; ++s) {
    // launch::async gives each saver its own thread at once; a deferred one would run only at
    // get(), after the blog has ended. The loop variable is copied, as it changes while the
    // threads run.
    savers.push_back(std::async(std::launch::async, [this, s] {
      std::vector<Save> saves;
      for (int i = 0; i < kSavesEach; ++i) {
        Save save{.url = "stop-" + std::to_string(s) + "-" + std::to_string(i)};
        // A save without an answer does not end the loop, so every saver returns all five entries
        // and the total below can be exact.
        save.status = AdminPost("/admin/tag/add", {{"tag", "Тег " + save.url}, {"url", save.url}}).status;
        saves.push_back(save);
      }
      return saves;
    }));
  }
  struct Reads {
    int answered = 0, failed = 0, unanswered_before_signal = 0;
  };
  std::vector<std::future<Reads>> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.push_back(std::async(std::launch::async, [this, &signalled] {
      Reads reads;
      const auto until = Clock::now() + std::chrono::seconds(6);
      // The time is checked only between connections; the inner loop runs until an answer is
      // missing or says "Connection: close".
      while (Clock::now() < until) {
        testnet::Connection connection(port_);
        if (!connection.Connected()) {
          if (!signalled.load()) ++reads.unanswered_before_signal;  // failed while no stop was asked
          std::this_thread::sleep_for(milliseconds(20));
          continue;
        }
        for (;;) {
          connection.SendRaw("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
          testnet::Response page = connection.Read();
          if (page.status == 0) {
            if (!signalled.load()) ++reads.unanswered_before_signal;
            break;
          }
          page.status == 200 ? ++reads.answered : ++reads.failed;
          if (page.Header("Connection") == "close") break;
        }
      }
      return reads;
    }));
  }

  std::this_thread::sleep_for(milliseconds(1500));
  // Raised before the signal is sent. The other way round, a reader cut off by the stop could
  // still see false and count it as a failure of normal running.
  signalled = true;
  const Clock::time_point term = Clock::now();
  app_->Signal(SIGTERM);

  // The idle keep-alive connection is closed at once, while saves still run.
  EXPECT_EQ(idle.Read().status, 0);
  // Together with the check that the process still runs, this shows that the connection was closed
  // by the stop and not by the exit.
  EXPECT_LT(Clock::now() - term, milliseconds(1000));
  EXPECT_TRUE(app_->Running());
  EXPECT_FALSE(testnet::Connection(port_).Connected()) << "still accepting";

  EXPECT_EQ(app_->WaitExit(15000), 0) << app_->Stderr();
  const auto stopping = Clock::now() - term;
  // Less than the grace of 10 s: the process ended because its work was done, not because the time
  // ran out.
  EXPECT_LT(stopping, std::chrono::seconds(10));

  std::set<std::string> redirected, refused;
  int unexpected = 0;
  for (auto& saver : savers) {
    // get() waits for the thread and can be called once per future; the vector it returns lives
    // until the loop ends.
    for (const Save& save : saver.get()) {
      if (save.status == 302) {
        redirected.insert(save.url);
      } else if (save.status == 0) {
        refused.insert(save.url);
      } else {
        ++unexpected;
      }
    }
  }
  Reads reads;
  for (auto& reader : readers) {
    const Reads r = reader.get();
    reads.answered += r.answered;
    reads.failed += r.failed;
    reads.unanswered_before_signal += r.unanswered_before_signal;
  }
  auto rows = database_->Query("SELECT url FROM tag WHERE url LIKE 'stop-%'");
  ASSERT_TRUE(rows.has_value()) << rows.error().Message();
  std::set<std::string> stored;
  for (const auto& row : *rows) stored.insert(row[0].value_or(""));

  EXPECT_EQ(unexpected, 0);
  EXPECT_EQ(stored, redirected) << "a save was stored without its redirect, or redirected unstored";
  // The urls are all different, so the sets lose nothing to duplicates and must add up to 50.
  EXPECT_EQ(redirected.size() + refused.size(), static_cast<size_t>(kSavers * kSavesEach));
  EXPECT_FALSE(redirected.empty());
  EXPECT_FALSE(refused.empty()) << "the signal came after every save";
  EXPECT_EQ(reads.failed, 0);
  EXPECT_EQ(reads.unanswered_before_signal, 0);
  EXPECT_GT(reads.answered, 0);
  std::cout << redirected.size() << " saves stored with their redirect, " << refused.size()
            << " never started; " << reads.answered << " reads answered; stopped "
            << std::chrono::duration_cast<milliseconds>(stopping).count() << " ms after SIGTERM\n";
}

}  // namespace

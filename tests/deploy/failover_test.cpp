// Readers through the front lose no GET when an instance dies, or when
// deploy/rolling-restart restarts both one after the other; with a graceful
// stop no admin save is cut either; the script restarts nothing while the
// other instance is down.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <optional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/deploy/command.h"
#include "tests/deploy/front_fixture.h"
#include "tests/deploy/readers.h"
#include "tests/support/net/app_process.h"
#include "tests/support/net/http_client.h"

namespace deploytest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The restart command given to deploy/rolling-restart: a script that asks
// this test, through two named pipes, to restart the instance on a port,
// and waits for the answer, as "systemctl restart" waits for systemd.
class RestartRequests {
 public:
  explicit RestartRequests(const fs::path& dir) : script_(dir / "restart-instance") {
    const fs::path requests = dir / "requests";
    const fs::path answers = dir / "answers";
    if (::mkfifo(requests.c_str(), 0600) != 0 || ::mkfifo(answers.c_str(), 0600) != 0) {
      throw std::runtime_error("mkfifo failed");
    }
    // Held open both ways, so that neither side's open waits for the other.
    requests_ = ::open(requests.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    answers_ = ::open(answers.c_str(), O_RDWR | O_CLOEXEC);
    WriteFile(script_, "#!/bin/sh\n"
                       "printf '%s\\n' \"$1\" >'" + requests.string() + "'\n"
                       "read -r answer <'" + answers.string() + "'\n"
                       "[ \"$answer\" = restarted ]\n");
    fs::permissions(script_, fs::perms::owner_all);
  }
  ~RestartRequests() {
    ::close(requests_);
    ::close(answers_);
  }
  RestartRequests(const RestartRequests&) = delete;
  RestartRequests& operator=(const RestartRequests&) = delete;

  std::string Command() const { return script_.string(); }

  // The port of the next request, if one comes within `timeout_ms`.
  std::optional<uint16_t> Next(int timeout_ms) {
    for (;;) {
      if (size_t end = pending_.find('\n'); end != std::string::npos) {
        const int port = std::atoi(pending_.substr(0, end).c_str());
        pending_.erase(0, end + 1);
        return static_cast<uint16_t>(port);
      }
      pollfd p{requests_, POLLIN, 0};
      if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
      char buffer[256];
      const ssize_t n = ::read(requests_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<size_t>(n));
    }
  }

  void Answer() { EXPECT_EQ(::write(answers_, "restarted\n", 10), 10); }

 private:
  fs::path script_;
  int requests_ = -1;
  int answers_ = -1;
  std::string pending_;
};

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string Describe(const Readers& readers) {
  std::string text;
  for (const auto& [status, count] : readers.Statuses()) {
    // Not `" " + std::to_string(count)`: GCC 12 at -O3 takes a one-character
    // literal put before a string for an overlapping copy (a false -Wrestrict).
    text += ' ';
    text += std::to_string(count) + "x" + std::to_string(status);
  }
  return text;
}

TEST_F(FrontTest, AKilledInstanceCostsReadersNoFailedGet) {
  Readers readers(*client_, 4, 200);
  readers.WaitForMore(200, 10000);
  const int64_t before = readers.Total();
  pair_->Kill(0);  // SIGKILL, in the middle of the readers' requests
  readers.WaitForMore(600, 15000);
  readers.Stop();

  std::cout << "killed instance: " << readers.Failed() << " failed GETs of " << readers.Total() << " ("
            << readers.Total() - before << " after the kill):" << Describe(readers) << "; nginx met the dead instance "
            << Occurrences(front_->ErrorLog(), "upstream: \"http://127.0.0.1:" + std::to_string(pair_->Port(0)))
            << " times\n";
  EXPECT_GE(readers.Total() - before, 600) << "too few requests after the kill to tell";
  EXPECT_EQ(readers.Failed(), 0) << Describe(readers);
  // nginx did meet the dead instance, and passed those requests on.
  EXPECT_GT(Occurrences(front_->ErrorLog(), "upstream: \"http://127.0.0.1:" + std::to_string(pair_->Port(0))), 0)
      << front_->ErrorLog();
}

TEST_F(FrontTest, RollingRestartCostsReadersNoFailedGet) {
  TempDir dir;
  RestartRequests requests(dir.Path());
  const fs::path script = fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / "deploy" / "rolling-restart";
  const std::vector<std::string> argv = {script.string(), "--timeout", "15", "--settle", "3", "--restart-command",
                                         requests.Command(), std::to_string(pair_->Port(0)),
                                         std::to_string(pair_->Port(1))};

  Readers readers(*client_, 4, 2000);
  readers.WaitForMore(100, 10000);
  Child rolling(argv, dir.Path() / "rolling-restart.log");
  std::vector<uint16_t> restarted;
  const auto deadline = Clock::now() + std::chrono::seconds(40);
  while (rolling.Running() && Clock::now() < deadline) {
    const std::optional<uint16_t> port = requests.Next(100);
    if (!port) continue;
    const size_t instance = pair_->IndexOf(*port);
    ASSERT_LT(instance, 2u) << "asked to restart port " << *port;
    restarted.push_back(*port);
    pair_->Kill(instance);
    pair_->Spawn(instance);
    requests.Answer();
  }
  const int status = rolling.Wait(1000);
  readers.Stop();

  const std::string log = ReadFile(dir.Path() / "rolling-restart.log");
  std::cout << "rolling restart: " << readers.Failed() << " failed GETs of " << readers.Total() << ":"
            << Describe(readers) << "\n"
            << log;
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(restarted, (std::vector<uint16_t>{pair_->Port(0), pair_->Port(1)}));
  EXPECT_EQ(readers.Failed(), 0) << Describe(readers);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(testnet::Get(pair_->Port(i), "/").status, 200) << pair_->Stderr(i);
}

// Instances that finish what they started on SIGTERM, as deploy/ runs them.
class GracefulStopFrontTest : public FrontTest {
 protected:
  GracefulStopFrontTest() { extra_config_ = {"STOP_GRACE_SECONDS=10"}; }
};

// Admin saves through the front from the site's own pages, made by
// `threads` loops, each a tag with a URL of its own, until stopped: each
// save's status (0 for no answer), by its number. Save n starts no sooner
// than n / kPerSecond seconds in, below the front's limit of 5 admin
// requests a second, so that no 429 of the front hides or fakes a cut.
class Savers {
 public:
  Savers(const FrontClient& client, std::vector<std::string> args, int threads) : args_(std::move(args)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this, &client] { Save(client); });
  }
  ~Savers() { Stop(); }
  Savers(const Savers&) = delete;
  Savers& operator=(const Savers&) = delete;

  static std::string Url(size_t i) { return "roll-" + std::to_string(i); }
  void Stop() {
    stop_ = true;
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }
  const std::map<size_t, int>& Statuses() const { return statuses_; }  // once stopped
  // How many saves were under way at some moment of [from, to] (once stopped).
  int UnderWay(Clock::time_point from, Clock::time_point to) const {
    int count = 0;
    for (const auto& [i, times] : times_) count += times.first <= to && times.second >= from ? 1 : 0;
    return count;
  }

 private:
  static constexpr int kPerSecond = 4;

  void Save(const FrontClient& client) {
    while (!stop_) {
      const size_t i = next_++;
      if (i >= 5000) return;
      std::this_thread::sleep_until(start_ + std::chrono::milliseconds(1000 * i / kPerSecond));
      if (stop_) return;
      std::vector<std::string> request = args_;
      request.insert(request.end(), {"--data", "tag=Roll+" + std::to_string(i) + "&url=" + Url(i)});
      const Clock::time_point began = Clock::now();
      const int status = client.Fetch(client.Url("/admin/tag/add"), request).status;
      std::lock_guard lock(mutex_);
      statuses_[i] = status;
      times_[i] = {began, Clock::now()};
    }
  }

  const std::vector<std::string> args_;
  const Clock::time_point start_ = Clock::now();
  std::atomic<bool> stop_{false};
  std::atomic<size_t> next_{0};
  std::mutex mutex_;
  std::map<size_t, int> statuses_;
  std::map<size_t, std::pair<Clock::time_point, Clock::time_point>> times_;
  std::vector<std::thread> threads_;
};

TEST_F(GracefulStopFrontTest, RollingRestartCutsNoSaveAndFailsNoGet) {
  TempDir dir;
  RestartRequests requests(dir.Path());
  const fs::path script = fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / "deploy" / "rolling-restart";
  const std::vector<std::string> argv = {script.string(), "--timeout", "15", "--settle", "3", "--restart-command",
                                         requests.Command(), std::to_string(pair_->Port(0)),
                                         std::to_string(pair_->Port(1))};

  Readers readers(*client_, 4, 2000);
  readers.WaitForMore(100, 10000);
  std::vector<std::string> save_args = Credentials();
  save_args.insert(save_args.end(), {"-H", "Origin: " + OwnOrigin()});
  Savers savers(*client_, save_args, 3);
  Child rolling(argv, dir.Path() / "rolling-restart.log");
  std::vector<uint16_t> restarted;
  std::vector<int> exits;
  std::vector<std::pair<Clock::time_point, Clock::time_point>> stops;
  const auto deadline = Clock::now() + std::chrono::seconds(40);
  while (rolling.Running() && Clock::now() < deadline) {
    const std::optional<uint16_t> port = requests.Next(100);
    if (!port) continue;
    const size_t instance = pair_->IndexOf(*port);
    ASSERT_LT(instance, 2u) << "asked to restart port " << *port;
    restarted.push_back(*port);
    // As systemd restarts it: SIGTERM, the exit awaited, then a new process.
    const Clock::time_point stopping = Clock::now();
    exits.push_back(pair_->Stop(instance, 15000));
    stops.emplace_back(stopping, Clock::now());
    pair_->Spawn(instance);
    requests.Answer();
  }
  const int status = rolling.Wait(1000);
  savers.Stop();
  readers.Stop();

  auto rows = pair_->Database().Query("SELECT url FROM tag WHERE url LIKE 'roll-%'");
  ASSERT_TRUE(rows.has_value()) << rows.error().Message();
  std::set<std::string> stored;
  for (const auto& row : *rows) stored.insert(row[0].value_or(""));
  const std::map<size_t, int>& saves = savers.Statuses();
  size_t whole = 0;
  std::string cut;
  for (const auto& [i, save] : saves) {
    const bool is_stored = stored.contains(Savers::Url(i));
    if (save == 302 && is_stored) {
      ++whole;
    } else {
      cut += ' ';
      cut += Savers::Url(i) + (is_stored ? " stored" : " not stored") + " with status " + std::to_string(save) + ";";
    }
  }
  const size_t cut_count = saves.size() - whole;

  const std::string log = ReadFile(dir.Path() / "rolling-restart.log");
  std::cout << "rolling restart: " << readers.Total() << " GETs, " << readers.Failed() << " failed:" << Describe(readers)
            << "; " << saves.size() << " saves, " << whole << " stored with their 302, " << cut_count << " cut" << cut
            << "; saves under way while an instance stopped:";
  for (const auto& [from, to] : stops) std::cout << ' ' << savers.UnderWay(from, to);
  std::cout << "\n"
            << log;
  EXPECT_EQ(status, 0) << log;
  EXPECT_EQ(restarted, (std::vector<uint16_t>{pair_->Port(0), pair_->Port(1)}));
  EXPECT_EQ(exits, (std::vector<int>{0, 0})) << "a stop did not end with exit 0 within its grace";
  EXPECT_EQ(readers.Failed(), 0) << Describe(readers);
  EXPECT_GE(saves.size(), 15u) << "too few saves during the restart to tell";
  EXPECT_EQ(cut_count, 0u) << cut;
  EXPECT_EQ(stored.size(), whole) << "rows stored that no save of this test made";
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(testnet::Get(pair_->Port(i), "/").status, 200) << pair_->Stderr(i);
}

TEST_F(FrontTest, RollingRestartRestartsNothingWhileTheOtherInstanceIsDown) {
  TempDir dir;
  const fs::path marks = dir.Path() / "restarted";
  const fs::path script = fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / "deploy" / "rolling-restart";
  pair_->Kill(1);
  const auto started = Clock::now();
  const CommandResult run =
      RunCommand({script.string(), "--timeout", "2", "--restart-command", "echo >>'" + marks.string() + "'",
                  std::to_string(pair_->Port(0)), std::to_string(pair_->Port(1))},
                 20000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();

  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("does not answer"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(marks)) << "restarted: " << ReadFile(marks);
  EXPECT_GE(took, 2000);
  EXPECT_LT(took, 8000) << "the time limit was not kept";
  EXPECT_EQ(testnet::Get(pair_->Port(0), "/").status, 200);
}

}  // namespace
}  // namespace deploytest

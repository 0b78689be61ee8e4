// The reader's and the author's walks in headless Chromium, each against the
// blog's binary over a fresh database with the demo content. The walks are
// Node.js scripts beside this file; they print what they checked and every
// problem, and end with a non-zero status when anything is wrong.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/files/unique_fd.h"
#include "tests/app/running_blog.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Finished {
  int status = -1;  // the exit status; -1 when it did not finish in time
  std::string output;
};

// Runs `args` with the current environment, overridden by the NAME=value
// lines of `extra`, stdout and stderr together, killing it when it runs past
// `limit`.
Finished RunCapturing(const std::vector<std::string>& args, const std::vector<std::string>& extra,
             std::chrono::seconds limit) {
  Finished finished;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    finished.output = "pipe failed";
    return finished;
  }
  files::UniqueFd read_end(ends[0]);

  std::vector<std::string> env = extra;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry(*e);
    auto same_name = [&](const std::string& set) { return set.substr(0, set.find('=')) == entry.substr(0, entry.find('=')); };
    if (std::none_of(extra.begin(), extra.end(), same_name)) env.emplace_back(entry);
  }
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> owned = args;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  int spawned = 0;
  {
    // Closed here once the child has its copy, so the reads below end with it.
    files::UniqueFd write_end(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDERR_FILENO);
    spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
  }
  if (spawned != 0) {
    finished.output = args[0] + " cannot be started: " + std::strerror(spawned);
    return finished;
  }

  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      finished.output += "\n(killed after " + std::to_string(limit.count()) + " s)";
      return finished;
    }
    pollfd ready{read_end.get(), POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    finished.output.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return finished;
}

class BrowserWalks : public apptest::RunningBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::RunningBlogTest::SetUp());
    std::ifstream in(fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / "sql" / "demo.sql");
    ASSERT_TRUE(in) << "cannot read sql/demo.sql";
    std::ostringstream demo;
    demo << in.rdbuf();
    auto loaded = database_->Exec(demo.str());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  }

  // Runs tests/browser/`script` against the started blog; its screenshots go
  // to the build folder's screenshots/`name`.
  void Walk(const std::string& script, const std::string& name, std::vector<std::string> extra = {}) {
    const fs::path packages = fs::path(BROWSER_PACKAGES_DIR) / "node_modules";
    ASSERT_TRUE(fs::is_directory(packages / "playwright-core") && fs::is_directory(packages / "axe-core"))
        << "playwright-core and axe-core are not installed in " << packages
        << ": scripts/test installs them with npm, and could not";
    const fs::path out = fs::path(SCREENSHOT_DIR) / name;
    std::error_code ignored;
    fs::remove_all(out, ignored);
    extra.insert(extra.end(), {"BLOG_URL=http://127.0.0.1:" + std::to_string(port_), "OUT_DIR=" + out.string(),
                               "NODE_PATH=" + packages.string()});
    const fs::path walk = fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / "tests" / "browser" / script;

    const auto started = std::chrono::steady_clock::now();
    Finished finished = RunCapturing({"node", walk.string()}, extra, std::chrono::seconds(240));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::cout << finished.output << "\n" << script << " took " << took.count() / 1000.0 << " s\n";
    EXPECT_EQ(finished.status, 0) << script << " failed (its output is above); the blog's log:\n" << app_->Stderr();
  }
};

TEST_F(BrowserWalks, ReaderSeesEveryPageWholeAtEveryWidth) {
  extra_config_ = {"STATIC_VERSION=walk"};
  StartApp();
  Walk("reader_walk.js", "reader");
}

TEST_F(BrowserWalks, AuthorWritesEditsAndUnpublishes) {
  extra_config_ = {"ADMIN_USER=author", "ADMIN_PASSWORD=walk-password"};
  StartApp();
  Walk("admin_walk.js", "author", {"ADMIN_USER=author", "ADMIN_PASSWORD=walk-password"});
}

// With the tables of Markdown sources and schedules, and pictures uploaded
// into the root's own web/media.
TEST_F(BrowserWalks, AuthorUploadsWritesInMarkdownPreviewsAndSchedules) {
  for (const char* table : {"article_source.sql", "article_schedule.sql"}) {
    std::ifstream in(fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / "sql" / table);
    ASSERT_TRUE(in) << "cannot read sql/" << table;
    std::ostringstream script;
    script << in.rdbuf();
    auto loaded = database_->Exec(script.str());
    ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  }
  own_web_ = true;
  extra_config_ = {"ADMIN_USER=author", "ADMIN_PASSWORD=walk-password"};
  StartApp();
  Walk("studio_walk.js", "studio", {"ADMIN_USER=author", "ADMIN_PASSWORD=walk-password"});
}

// A new author's task in few actions and keys, with Markdown available and
// pictures uploaded into the root's own web/media.
TEST_F(BrowserWalks, AuthorPublishesAnArticleInTenActions) {
  std::ifstream in(fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / "sql" / "article_source.sql");
  ASSERT_TRUE(in) << "cannot read sql/article_source.sql";
  std::ostringstream script;
  script << in.rdbuf();
  auto loaded = database_->Exec(script.str());
  ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
  own_web_ = true;
  extra_config_ = {"ADMIN_USER=author", "ADMIN_PASSWORD=walk-password"};
  StartApp();
  Walk("publish_walk.js", "publish", {"ADMIN_USER=author", "ADMIN_PASSWORD=walk-password"});
}

}  // namespace

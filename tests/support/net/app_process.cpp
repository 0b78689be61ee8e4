#include "tests/support/net/app_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <thread>

namespace testnet {
namespace fs = std::filesystem;

std::string RequireEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(std::string(name) + " is not set: run the tests through scripts/test");
  }
  return value;
}

std::vector<std::string> DatabaseConfig(const std::string& name) {
  const std::string user = name == RequireEnv("TEST_DB_NAME") ? RequireEnv("TEST_DB_USER") : name;
  return {"DB_HOST=" + RequireEnv("TEST_DB_HOST"), "DB_PORT=" + RequireEnv("TEST_DB_PORT"), "DB_USER=" + user,
          "DB_PASSWORD=" + RequireEnv("TEST_DB_PASSWORD"), "DB_NAME=" + name};
}

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool CanConnect(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

AppProcess::AppProcess(const AppOptions& options) {
  const fs::path repo = RequireEnv("TEST_REPO_ROOT");
  const std::string binary = RequireEnv("TEST_APP_BINARY");
  char pattern[] = "/tmp/blog-app.XXXXXX";
  root_ = ::mkdtemp(pattern);
  fs::create_directories(root_ / "cmd" / "app");
  fs::create_directories(root_ / "config");
  fs::create_directories(root_ / "internal");
  if (options.with_web && options.own_web) {
    fs::create_directory(root_ / "web");
    for (const fs::directory_entry& entry : fs::directory_iterator(repo / "web")) {
      if (entry.path().filename() == "media") continue;
      fs::create_symlink(entry.path(), root_ / "web" / entry.path().filename());
    }
  } else if (options.with_web) {
    fs::create_directory_symlink(repo / "web", root_ / "web");
  }
  if (options.with_templates) fs::create_directory_symlink(repo / "internal" / "templates", root_ / "internal" / "templates");
  config_ = root_ / "config" / ".env";
  {
    std::ofstream out(config_);
    for (const std::string& line : options.config_lines) out << line << "\n";
  }

  std::vector<std::string> args = options.args;
  if (args.empty()) args = {"-config", config_.string()};
  const fs::path out_path = root_ / "stdout.log";
  const fs::path err_path = root_ / "stderr.log";
  const fs::path work = root_ / "cmd" / "app";

  std::vector<std::string> command = options.wrapper;
  command.push_back(binary);
  command.insert(command.end(), args.begin(), args.end());

  pid_ = ::fork();
  if (pid_ == 0) {
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(work.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv;
    for (std::string& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
}

AppProcess::~AppProcess() {
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

bool AppProcess::Running() {
  if (status_ >= 0 || pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

void AppProcess::Signal(int signal) {
  if (pid_ > 0 && status_ < 0) ::kill(pid_, signal);
}

std::string WithoutStartLine(const std::string& log) {
  const size_t at = log.find(" listening on ");
  if (at == std::string::npos) return log;
  const size_t begin = log.rfind('\n', at);
  const size_t end = log.find('\n', at);
  return log.substr(0, begin == std::string::npos ? 0 : begin + 1) +
         (end == std::string::npos ? std::string() : log.substr(end + 1));
}

bool AppProcess::WaitListening(uint16_t port, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!Running()) return false;
    // The start line goes through the log's writer thread, a moment after
    // the port opens: tests that read the log find it there.
    if (CanConnect(port) && Stderr().find(" listening on ") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int AppProcess::WaitExit(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      status_ = 137;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

std::string AppProcess::Stdout() const { return ReadFile(root_ / "stdout.log"); }
std::string AppProcess::Stderr() const { return ReadFile(root_ / "stderr.log"); }

bool AppProcess::StderrShows(std::string_view text, std::chrono::milliseconds wait) const {
  const auto end = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (Stderr().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace testnet

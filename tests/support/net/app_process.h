#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testnet {

// A test's environment variable; throws (failing the test) when it is unset,
// so a suite started without scripts/test cannot pass silently.
std::string RequireEnv(const char* name);

struct AppOptions {
  std::vector<std::string> config_lines;  // the configuration file's lines
  bool with_templates = true;             // link internal/templates into the root
  bool with_web = true;                   // link web/ into the root
  // web/ as a folder of the root's own, each entry of the repository's web/
  // linked into it but "media", so that files the blog writes under web/
  // (uploaded pictures) stay in the root.
  bool own_web = false;
  // Arguments after the program name; empty: "-config <the file>".
  std::vector<std::string> args;
  // A command that runs the binary, e.g. {"prlimit", "--nofile=64:64"}.
  std::vector<std::string> wrapper;

  static AppOptions WithConfig(std::vector<std::string> lines) {
    AppOptions options;
    options.config_lines = std::move(lines);
    return options;
  }
  static AppOptions WithArgs(std::vector<std::string> args) {
    AppOptions options;
    options.args = std::move(args);
    return options;
  }
};

// The blog's binary running in a temporary root laid out like the repository
// (web/, internal/templates, a config file), started two folders below it so
// its relative default paths resolve. Killed when the object goes.
class AppProcess {
 public:
  explicit AppProcess(const AppOptions& options);
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  // True once the port accepts connections; false if the process exited first
  // or the time ran out.
  bool WaitListening(uint16_t port, int timeout_ms = 15000);
  // The exit status once the process has ended, or -1 if it still runs after
  // the timeout (it is then killed).
  int WaitExit(int timeout_ms = 15000);
  bool Running();
  // Sends the signal to the process.
  void Signal(int signal);

  std::string Stdout() const;
  std::string Stderr() const;
  // Whether standard error shows `text` within `wait` (its log lines are
  // written by a thread of their own, a moment after they are printed).
  bool StderrShows(std::string_view text, std::chrono::milliseconds wait = std::chrono::seconds(5)) const;
  const std::filesystem::path& Root() const { return root_; }
  const std::filesystem::path& ConfigPath() const { return config_; }

 private:
  std::filesystem::path root_;
  std::filesystem::path config_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// The log without the line the blog writes once it listens ("... listening
// on ..."), for tests that look only at what came after.
std::string WithoutStartLine(const std::string& log);

// The configuration lines that point the blog at the test database `name`:
// as its owner, the account testdb::Database makes under the database's name
// with the suite's password, or as the suite's account for the database
// scripts/test made (TEST_DB_NAME).
std::vector<std::string> DatabaseConfig(const std::string& name);

}  // namespace testnet

#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace deploytest {

struct CommandResult {
  int status = -1;  // the exit status; 128 + the signal when killed; -1 when it was still running at the limit
  std::string out;
  std::string err;
};

// Runs a command to its end with no input, collecting what it prints; a
// command still running after `timeout_ms` is killed.
CommandResult RunCommand(const std::vector<std::string>& argv, int timeout_ms = 30000);

// A command running in its own process group, its output going to a file.
// When the object goes the group gets SIGTERM and, if it has not ended
// within a few seconds, SIGKILL.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::filesystem::path& output);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Running();
  // Sends `signal` to the whole group, the command and what it started.
  void Signal(int signal);
  // The exit status, or -1 if it still runs after `timeout_ms`.
  int Wait(int timeout_ms);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// A file's whole content; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view text);

// A folder under /tmp of its own, removed with everything in it when the
// object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace deploytest

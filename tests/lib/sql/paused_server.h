#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "lib/errors/error.h"

// The test server stopped with SIGSTOP, as a server that hangs looks to its
// clients: connections stay open and nothing answers. It goes on (SIGCONT)
// when the guard goes, or after `longest` at the latest, so a call that never
// gives up cannot hang the test or leave the server stopped.
class PausedServer {
 public:
  static errors::Result<std::unique_ptr<PausedServer>> Pause(std::chrono::seconds longest);
  ~PausedServer();
  PausedServer(const PausedServer&) = delete;
  PausedServer& operator=(const PausedServer&) = delete;

 private:
  explicit PausedServer(pid_t pid) : pid_(pid) {}

  const pid_t pid_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool ending_ = false;
  std::thread watchdog_;
};

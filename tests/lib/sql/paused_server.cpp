#include "tests/lib/sql/paused_server.h"

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The state letter of /proc/PID/stat: 'T' once the process has stopped.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

}  // namespace

errors::Result<std::unique_ptr<PausedServer>> PausedServer::Pause(std::chrono::seconds longest) {
  const char* datadir = std::getenv("TEST_DB_DATADIR");
  if (datadir == nullptr || *datadir == '\0') {
    return errors::Fail(errors::New("TEST_DB_DATADIR is not set: run the database tests through scripts/test"));
  }
  const std::string pidFile = std::string(datadir) + "/mysqld.pid";
  std::ifstream in(pidFile);
  long pid = 0;
  if (!(in >> pid) || pid <= 0) return errors::Fail(errors::New("no server pid in " + pidFile));

  std::unique_ptr<PausedServer> paused(new PausedServer(static_cast<pid_t>(pid)));
  if (kill(paused->pid_, SIGSTOP) != 0) return errors::Fail(errors::New("cannot stop the server " + std::to_string(pid)));
  paused->watchdog_ = std::thread([p = paused.get(), longest] {
    std::unique_lock lock(p->mutex_);
    p->ended_.wait_for(lock, longest, [p] { return p->ending_; });
    kill(p->pid_, SIGCONT);
  });
  for (int i = 0; i < 100 && ProcessState(paused->pid_) != 'T'; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ProcessState(paused->pid_) != 'T') return errors::Fail(errors::New("the server did not stop"));
  return paused;
}

PausedServer::~PausedServer() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  ended_.notify_one();
  if (watchdog_.joinable()) watchdog_.join();
}

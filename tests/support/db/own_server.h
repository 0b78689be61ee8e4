#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/errors/error.h"

namespace testdb {

// A MariaDB server of one test's own, in a folder of its own, driven by
// scripts/lib/mariadb-ctl ($TEST_DB_CTL): the test may pause it, stop it or
// start it again without touching the server the other tests share. It
// holds the database "blog" with the blog's schema, and a user "blog" that
// may use it. The server goes, with its folder, when the object goes.
class OwnServer {
 public:
  static errors::Result<std::unique_ptr<OwnServer>> Start(uint16_t port);
  ~OwnServer();
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  uint16_t Port() const { return port_; }
  // The blog's configuration lines for the database "blog".
  std::vector<std::string> BlogConfig() const;
  // Runs a repository file ("sql/demo.sql") in the database "blog".
  errors::Result<> Load(const std::string& repository_file) const;
  // The one value a query gives, run as the server's administrator.
  errors::Result<std::string> Scalar(const std::string& query) const;

  // SIGSTOP: connections stay open and nothing answers, as a hung server.
  errors::Result<> Pause();
  // SIGCONT after Pause.
  errors::Result<> Resume();
  // Shuts the server down (SIGTERM, then waits for it to be gone).
  errors::Result<> Stop();
  // Starts it again on the same port, with the same data.
  errors::Result<> StartAgain();

 private:
  OwnServer(std::filesystem::path dir, uint16_t port) : dir_(std::move(dir)), port_(port) {}
  errors::Result<> Control(const std::string& command) const;
  errors::Result<> Signal(int signal) const;

  std::filesystem::path dir_;
  uint16_t port_;
  bool paused_ = false;
};

}  // namespace testdb

#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/errors/error.h"
#include "tests/support/db/database.h"
#include "tests/support/net/app_process.h"

namespace deploytest {

inline constexpr const char* kAdminUser = "author";
inline constexpr const char* kAdminPassword = "long-enough-to-take-years";

// A repository file's content ("sql/demo.sql"); empty when it cannot be read.
std::string RepoFile(const std::string& path);

// Two blog processes on one fresh database holding the demo content, alike
// but for their ports, with the administration area, TRUSTED_PROXIES set
// to 127.0.0.1 as deploy/ sets it, and no mail. Kill stops an instance the
// way a crash does, at once; Stop the way systemd does, with SIGTERM.
class BlogPair {
 public:
  // `extra_config`: lines added to both configuration files; `sql_scripts`:
  // repository files run on the database after the demo content.
  static errors::Result<std::unique_ptr<BlogPair>> Start(std::vector<std::string> extra_config = {},
                                                         std::vector<std::string> sql_scripts = {});

  uint16_t Port(size_t i) const { return ports_[i]; }
  // The instance listening on `port`; 2 for none.
  size_t IndexOf(uint16_t port) const;
  void Kill(size_t i) { apps_[i].reset(); }
  // Sends instance i SIGTERM and waits for it to end: its exit status, or
  // -1 if it still ran after `timeout_ms` (it is then killed).
  int Stop(size_t i, int timeout_ms);
  // Starts instance i again on its port; does not wait for it to listen.
  void Spawn(size_t i);
  bool WaitListening(size_t i) { return apps_[i] && apps_[i]->WaitListening(ports_[i]); }
  std::string Stderr(size_t i) const { return apps_[i] ? apps_[i]->Stderr() : "(not running)"; }
  testdb::Database& Database() { return *database_; }

 private:
  BlogPair() = default;

  std::unique_ptr<testdb::Database> database_;
  std::array<uint16_t, 2> ports_{};
  std::array<std::vector<std::string>, 2> configs_;
  std::array<std::unique_ptr<testnet::AppProcess>, 2> apps_;
};

}  // namespace deploytest

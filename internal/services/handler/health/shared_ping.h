#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "lib/context/context.h"
#include "lib/errors/error.h"
#include "lib/sql/db.h"

namespace handler {

// Pings a database for any number of requests at once with one ping: a
// request that comes while a ping is out waits for that ping's answer,
// suspended without holding a thread. A flood of health checks while the
// database hangs then costs one connection and one blocking thread, not one
// of each per request.
class SharedPing {
 public:
  explicit SharedPing(std::shared_ptr<sql::DB> database) : database_(std::move(database)) {}
  errors::Result<> Ping(const context::Context& ctx);

 private:
  struct Waiter {
    context::Wake wake;
    errors::Result<>* answer;
  };
  // Ends the ping that is out: hands its answer to those waiting for it.
  void Answer(const errors::Result<>& answer);

  std::shared_ptr<sql::DB> database_;
  std::mutex mutex_;
  bool out_ = false;
  std::vector<Waiter> waiting_;
};

}  // namespace handler

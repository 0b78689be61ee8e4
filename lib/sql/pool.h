#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "lib/errors/error.h"
#include "lib/sql/connection.h"
#include "lib/sql/data_source.h"
#include "lib/sql/options.h"

namespace sql {

// Connections opened on demand, without a limit on how many are open at
// once; a few are kept idle for the next calls. An idle connection that the
// server has closed meanwhile (a timeout, a restart) is dropped when it is
// taken, and the next one is tried. A connection that broke in use is
// closed, and so are the idle ones, which most likely lost the same server.
//
// A call that failed on an idle connection before its statement could have
// run (Connection::FailedBeforeRunning), and failed at once rather than
// after waiting for a silent server, is made again on another connection,
// at most twice. Nothing that may have run is ever sent twice.
class Pool {
 public:
  Pool(DataSource source, Options options) : source_(std::move(source)), options_(options) {}
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Runs `use(Connection&)` on a connection of the pool; a connection that
  // cannot be opened is the call's error. `use` makes one call on it.
  // A connection taken for several calls in a row; it goes back to the pool
  // (or is closed, when it broke) as the lease is dropped.
  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> connection, bool reused)
        : pool_(&pool), connection_(std::move(connection)), reused_(reused) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (connection_) pool_->Release(std::move(connection_));
    }
    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }
    // Whether a first call that failed on it may be made again on another
    // connection, by the rule of With.
    bool MayTryAgain(std::chrono::steady_clock::duration took, int attempt) const {
      return pool_->TryAgain(Taken{nullptr, reused_}, *connection_, took, attempt);
    }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> connection_;
    bool reused_;
  };
  errors::Result<Lease> Take();

  struct Counts {
    uint64_t in_use = 0, idle = 0, opened = 0;
  };
  Counts GetCounts();

  template <class F>
  auto With(F&& use) -> decltype(use(std::declval<Connection&>())) {
    for (int attempt = 1;; ++attempt) {
      auto taken = Acquire();
      if (!taken) return errors::Fail(taken.error());
      const auto started = std::chrono::steady_clock::now();
      auto result = use(*taken->connection);
      const bool again =
          !result && TryAgain(*taken, *taken->connection, std::chrono::steady_clock::now() - started, attempt);
      Release(std::move(taken->connection));
      if (!again) return result;
    }
  }

 private:
  struct Taken {
    std::unique_ptr<Connection> connection;
    bool reused = false;  // came from the idle ones
  };

  errors::Result<Taken> Acquire();
  void Release(std::unique_ptr<Connection> conn);
  bool TryAgain(const Taken& failed, const Connection& connection, std::chrono::steady_clock::duration took,
                int attempt) const;

  const DataSource source_;
  const Options options_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::atomic<uint64_t> in_use_{0}, opened_{0};
};

}  // namespace sql

#include "lib/sql/pool.h"

#include <algorithm>

namespace sql {
namespace {

constexpr std::size_t kMaxIdle = 8;
// The first try and at most two more, each on another connection.
constexpr int kMaxAttempts = 3;

}  // namespace

Pool::~Pool() = default;

errors::Result<Pool::Taken> Pool::Acquire() {
  // Connections are closed outside the lock: closing talks to the server.
  std::vector<std::unique_ptr<Connection>> closing;
  {
    std::lock_guard lock(mutex_);
    while (!idle_.empty()) {
      auto conn = std::move(idle_.back());
      idle_.pop_back();
      if (conn->ClosedByServer()) {
        closing.push_back(std::move(conn));
        continue;
      }
      in_use_.fetch_add(1, std::memory_order_relaxed);
      return Taken{std::move(conn), true};
    }
  }
  auto opened = Connection::Open(source_, options_);
  if (!opened) return errors::Fail(opened.error());
  opened_.fetch_add(1, std::memory_order_relaxed);
  in_use_.fetch_add(1, std::memory_order_relaxed);
  return Taken{std::move(*opened), false};
}

Pool::Counts Pool::GetCounts() {
  std::lock_guard lock(mutex_);
  return {.in_use = in_use_.load(std::memory_order_relaxed),
          .idle = idle_.size(),
          .opened = opened_.load(std::memory_order_relaxed)};
}

errors::Result<Pool::Lease> Pool::Take() {
  auto taken = Acquire();
  if (!taken) return errors::Fail(taken.error());
  return Lease(*this, std::move(taken->connection), taken->reused);
}

void Pool::Release(std::unique_ptr<Connection> conn) {
  in_use_.fetch_sub(1, std::memory_order_relaxed);
  // Closed outside the lock, like `conn` when it is not kept.
  std::vector<std::unique_ptr<Connection>> closing;
  {
    std::lock_guard lock(mutex_);
    if (conn->Broken()) {
      closing.swap(idle_);
    } else if (idle_.size() < kMaxIdle) {
      idle_.push_back(std::move(conn));
    }
  }
}

// Only a connection that sat idle can have died unnoticed, and a dead one
// fails at once. A call that failed only after a read or send limit met a
// server that does not answer, and another try would wait as long again.
bool Pool::TryAgain(const Taken& failed, const Connection& connection, std::chrono::steady_clock::duration took,
                    int attempt) const {
  return failed.reused && connection.FailedBeforeRunning() &&
         took < std::min(options_.readTimeout, options_.writeTimeout) && attempt < kMaxAttempts;
}

}  // namespace sql

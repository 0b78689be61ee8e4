#include "lib/sql/pool.h"

namespace sql {
namespace {

constexpr std::size_t kMaxIdle = 8;

}  // namespace

Pool::~Pool() = default;

errors::Result<std::unique_ptr<Connection>> Pool::Acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto conn = std::move(idle_.back());
      idle_.pop_back();
      return conn;
    }
  }
  return Connection::Open(source_);
}

void Pool::Release(std::unique_ptr<Connection> conn) {
  // Connections are closed outside the lock: closing talks to the server.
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

}  // namespace sql

#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "lib/errors/error.h"
#include "lib/sql/connection.h"
#include "lib/sql/data_source.h"

namespace sql {

// Connections opened on demand, without a limit on how many are open at
// once; a few are kept idle for the next calls. A connection that broke is
// closed, and so are the idle ones, which most likely lost the same server;
// the next call opens a fresh connection.
class Pool {
 public:
  explicit Pool(DataSource source) : source_(std::move(source)) {}
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // Runs `use(Connection&)` on a connection of the pool; a connection that
  // cannot be opened is the call's error.
  template <class F>
  auto With(F&& use) -> decltype(use(std::declval<Connection&>())) {
    auto conn = Acquire();
    if (!conn) return errors::Fail(conn.error());
    auto result = use(**conn);
    Release(std::move(*conn));
    return result;
  }

 private:
  errors::Result<std::unique_ptr<Connection>> Acquire();
  void Release(std::unique_ptr<Connection> conn);

  const DataSource source_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace sql

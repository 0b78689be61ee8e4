#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "lib/context/context.h"
#include "lib/errors/error.h"
#include "lib/sql/exec_result.h"
#include "lib/sql/options.h"
#include "lib/sql/param.h"
#include "lib/sql/row.h"

namespace sql {

class Pool;

// How a change made by DB::Change ended.
struct ChangeEnd {
  // Whether the change was committed (false: it chose to store nothing and
  // was rolled back), or why it failed; a failed change was rolled back.
  errors::Result<bool> committed;
  // The connection broke while COMMIT was on its way, so the change may have
  // landed: its error is in `committed`, but what it changed may be stored.
  bool maybe_committed = false;
};

// A change: its calls of the database use the context it is given. Returns
// whether to commit.
using ChangeFn = std::function<errors::Result<bool>(const context::Context& tx)>;

// How long a change waits for its lock before it fails.
inline constexpr int kChangeLockWaitSeconds = 10;

// What a single-row read gives when the query yields no row; compare the
// returned error with it.
extern const errors::Error ErrNoRows;

// A MySQL database: a pool of connections, safe for concurrent use. Every
// call runs its blocking client work inside ctx.Blocking and passes the
// client's and the server's errors on as they are. A statement is sent once:
// only a call that met a connection found dead before its statement could
// run goes on with a fresh connection. A server that stops answering ends a
// call after the time limits of Options.
class DB {
 public:
  ~DB();
  DB(const DB&) = delete;
  DB& operator=(const DB&) = delete;

  // Checks the server answers; the first call opens the first connection.
  errors::Result<> Ping(const context::Context& ctx);

  errors::Result<ExecResult> Exec(const context::Context& ctx, std::string_view query, Params params = {});

  // Hands every row to `onRow`, which may stop the reading by failing.
  errors::Result<> Query(const context::Context& ctx, std::string_view query, Params params, RowHandler onRow);

  // Hands the first row to `onRow` and ignores the rest; no row is ErrNoRows.
  errors::Result<> QueryRow(const context::Context& ctx, std::string_view query, Params params, RowHandler onRow);

  // Runs `change` as one transaction on one connection, between START
  // TRANSACTION and COMMIT, while that connection holds the server's named
  // lock `lock`: changes under one lock name never interleave, in this
  // process or any other on the same server, so what a change reads before
  // it writes stays true until it commits. Every call of this DB made with
  // the context `change` is given runs on that connection; none of them is
  // ever sent twice. A change that fails or returns false is rolled back.
  ChangeEnd Change(const context::Context& ctx, std::string_view lock, const ChangeFn& change);

  // What the handle has done so far: statements sent through Exec, Query
  // and QueryRow (inside changes too) and how many of them failed (a read
  // that found no row is no failure), and its connections now.
  struct Stats {
    uint64_t statements = 0;
    uint64_t failed_statements = 0;
    uint64_t connections_in_use = 0;
    uint64_t connections_idle = 0;
    uint64_t connections_opened = 0;  // ever, because no idle one was there
  };
  Stats GetStats() const;

 private:
  errors::Result<ExecResult> RunExec(const context::Context& ctx, std::string_view query, Params params);
  errors::Result<> RunQuery(const context::Context& ctx, std::string_view query, Params params, RowHandler onRow);
  errors::Result<> RunQueryRow(const context::Context& ctx, std::string_view query, Params params, RowHandler onRow);
  // Counts one statement and its failure.
  template <class Result>
  Result Counted(Result result) {
    statements_.fetch_add(1, std::memory_order_relaxed);
    if (!result && result.error() != ErrNoRows) failed_.fetch_add(1, std::memory_order_relaxed);
    return result;
  }

  explicit DB(std::unique_ptr<Pool> pool);
  friend errors::Result<std::shared_ptr<DB>> Open(std::string_view dataSource, Options options);

  std::unique_ptr<Pool> pool_;
  std::atomic<uint64_t> statements_{0}, failed_{0};
};

// Makes a database handle from a connection text
// user:password@tcp(host:port)/dbname. Nothing is connected yet; an
// unreadable text is an error. Connections use utf8mb4 (utf8mb4_general_ci).
errors::Result<std::shared_ptr<DB>> Open(std::string_view dataSource, Options options = {});

}  // namespace sql

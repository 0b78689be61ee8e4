#include "lib/sql/db.h"

#include <mysql.h>

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <mutex>

#include "lib/sql/data_source.h"
#include "lib/sql/pool.h"
#include "lib/sql/transaction.h"

namespace sql {

const errors::Error ErrNoRows = errors::New("sql: no rows in result set");

namespace {

constexpr std::string_view kGetLock = "SELECT GET_LOCK(?, ?)";
constexpr std::string_view kReleaseLock = "SELECT RELEASE_LOCK(?)";
constexpr std::string_view kStartTransaction = "START TRANSACTION";
constexpr std::string_view kCommit = "COMMIT";
constexpr std::string_view kRollback = "ROLLBACK";

// Takes the named lock on the held connection; false when another
// connection kept it for the whole wait.
errors::Result<bool> GetLock(Connection& connection, std::string_view lock) {
  std::string value;
  bool valid = false;
  auto read = connection.Query(kGetLock, {Text(lock), Int(kChangeLockWaitSeconds)},
                               [&](const Row& row) { return row.Scan({Nullable(value, valid)}); }, 1);
  if (!read) return errors::Fail(read.error());
  return valid && value == "1";
}

// Ends a change that does not commit, also when an exception leaves it:
// rolls back and gives up the lock, unless the connection broke, which ends
// both on the server.
class Unwind {
 public:
  Unwind(Connection& connection, std::string_view lock) : connection_(connection), lock_(lock) {}
  Unwind(const Unwind&) = delete;
  Unwind& operator=(const Unwind&) = delete;
  ~Unwind() {
    if (rollback_ && !connection_.Broken()) (void)connection_.Exec(kRollback, {});
    if (!connection_.Broken()) {
      (void)connection_.Query(kReleaseLock, {Text(lock_)}, [](const Row&) -> errors::Result<> { return {}; }, 1);
    }
  }
  void Committed() { rollback_ = false; }

 private:
  Connection& connection_;
  std::string_view lock_;
  bool rollback_ = true;
};

}  // namespace

errors::Result<std::shared_ptr<DB>> Open(std::string_view dataSource, Options options) {
  auto source = ParseDataSource(dataSource);
  if (!source) return errors::Fail(source.error());
  // The client library must be set up once, before threads use it.
  static std::once_flag libraryReady;
  std::call_once(libraryReady, [] { mysql_library_init(0, nullptr, nullptr); });
  return std::shared_ptr<DB>(new DB(std::make_unique<Pool>(std::move(*source), options)));
}

DB::DB(std::unique_ptr<Pool> pool) : pool_(std::move(pool)) {}

DB::~DB() = default;

errors::Result<> DB::Ping(const context::Context& ctx) {
  errors::Result<> result;
  ctx.Blocking([&] { result = pool_->With([](Connection& c) { return c.Ping(); }); });
  return result;
}

errors::Result<ExecResult> DB::Exec(const context::Context& ctx, std::string_view query, Params params) {
  return Counted(RunExec(ctx, query, std::move(params)));
}

errors::Result<> DB::Query(const context::Context& ctx, std::string_view query, Params params, RowHandler onRow) {
  return Counted(RunQuery(ctx, query, std::move(params), std::move(onRow)));
}

errors::Result<> DB::QueryRow(const context::Context& ctx, std::string_view query, Params params, RowHandler onRow) {
  return Counted(RunQueryRow(ctx, query, std::move(params), std::move(onRow)));
}

DB::Stats DB::GetStats() const {
  const Pool::Counts connections = pool_->GetCounts();
  return {.statements = statements_.load(std::memory_order_relaxed),
          .failed_statements = failed_.load(std::memory_order_relaxed),
          .connections_in_use = connections.in_use,
          .connections_idle = connections.idle,
          .connections_opened = connections.opened};
}

errors::Result<ExecResult> DB::RunExec(const context::Context& ctx, std::string_view query, Params params) {
  if (Connection* held = Transaction::HeldFor(ctx, *this)) return held->Exec(query, params);
  errors::Result<ExecResult> result;
  ctx.Blocking([&] { result = pool_->With([&](Connection& c) { return c.Exec(query, params); }); });
  return result;
}

errors::Result<> DB::RunQuery(const context::Context& ctx, std::string_view query, Params params,
                             RowHandler onRow) {
  if (Connection* held = Transaction::HeldFor(ctx, *this)) {
    auto read = held->Query(query, params, onRow, std::numeric_limits<std::size_t>::max());
    if (!read) return errors::Fail(read.error());
    return {};
  }
  errors::Result<> result;
  ctx.Blocking([&] {
    auto read = pool_->With([&](Connection& c) {
      return c.Query(query, params, onRow, std::numeric_limits<std::size_t>::max());
    });
    if (!read) result = errors::Fail(read.error());
  });
  return result;
}

errors::Result<> DB::RunQueryRow(const context::Context& ctx, std::string_view query, Params params,
                                RowHandler onRow) {
  if (Connection* held = Transaction::HeldFor(ctx, *this)) {
    auto read = held->Query(query, params, onRow, 1);
    if (!read) return errors::Fail(read.error());
    if (*read == 0) return errors::Fail(ErrNoRows);
    return {};
  }
  errors::Result<> result;
  ctx.Blocking([&] {
    auto read = pool_->With([&](Connection& c) { return c.Query(query, params, onRow, 1); });
    if (!read) {
      result = errors::Fail(read.error());
    } else if (*read == 0) {
      result = errors::Fail(ErrNoRows);
    }
  });
  return result;
}

ChangeEnd DB::Change(const context::Context& ctx, std::string_view lock, const ChangeFn& change) {
  ChangeEnd end;
  ctx.Blocking([&] {
    // Only the first call may be made again on another connection: the lock
    // is not taken yet, and nothing has run.
    std::optional<Pool::Lease> lease;
    errors::Result<bool> locked = false;
    for (int attempt = 1;; ++attempt) {
      auto taken = pool_->Take();
      if (!taken) {
        end.committed = errors::Fail(taken.error());
        return;
      }
      const auto started = std::chrono::steady_clock::now();
      locked = GetLock(**taken, lock);
      if (locked || !taken->MayTryAgain(std::chrono::steady_clock::now() - started, attempt)) {
        lease.emplace(std::move(*taken));
        break;
      }
    }
    if (!locked) {
      end.committed = errors::Fail(locked.error());
      return;
    }
    if (!*locked) {
      end.committed = errors::Fail(errors::New("sql: the lock \"" + std::string(lock) + "\" was not free within " +
                                               std::to_string(kChangeLockWaitSeconds) + " s"));
      return;
    }
    Connection& connection = **lease;
    Unwind unwind(connection, lock);
    if (auto began = connection.Exec(kStartTransaction, {}); !began) {
      end.committed = errors::Fail(began.error());
      return;
    }
    Transaction tx(ctx, *this, connection);
    end.committed = change(tx);
    if (!end.committed || !*end.committed) return;
    if (auto committed = connection.Exec(kCommit, {}); !committed) {
      end.maybe_committed = connection.Broken() && !connection.FailedBeforeRunning();
      end.committed = errors::Fail(committed.error());
      return;
    }
    unwind.Committed();
  });
  return end;
}

}  // namespace sql

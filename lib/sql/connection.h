#pragma once

#include <mysql.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/errors/error.h"
#include "lib/sql/data_source.h"
#include "lib/sql/exec_result.h"
#include "lib/sql/options.h"
#include "lib/sql/param.h"
#include "lib/sql/row.h"
#include "lib/sql/statement.h"

namespace sql {

// One client connection with its prepared statements, kept by query text and
// reused. Used by one thread at a time. After an error that breaks the
// connection it reports Broken() and must not be used again.
class Connection {
 public:
  static errors::Result<std::unique_ptr<Connection>> Open(const DataSource& source, const Options& options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  errors::Result<> Ping();
  errors::Result<ExecResult> Exec(std::string_view query, Params params);
  errors::Result<std::size_t> Query(std::string_view query, Params params, RowHandler onRow, std::size_t limit);

  bool Broken() const { return broken_; }

  // True when the last call broke the connection before its statement could
  // have run on the server: while preparing it, while pinging, or before
  // the client had sent it whole. Only such a call may be made again on
  // another connection.
  bool FailedBeforeRunning() const { return failedBeforeRunning_; }

  // True when the server has closed this idle connection or is closing it
  // (a timeout, a restart, a kill): an idle connection has nothing to read
  // unless the server hung up or sent the notice that comes first. Looks at
  // the socket only; nothing is sent.
  bool ClosedByServer() const;

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  struct Cached {
    std::unique_ptr<Statement> statement;
    uint64_t lastUse = 0;
  };

  explicit Connection(MYSQL* mysql) : mysql_(mysql) {}
  errors::Result<Statement*> Prepared(std::string_view query);
  void AfterFailure(std::string_view query, const Statement& stmt);

  MYSQL* mysql_;
  bool broken_ = false;
  bool failedBeforeRunning_ = false;
  uint64_t uses_ = 0;
  std::unordered_map<std::string, Cached, TextHash, std::equal_to<>> statements_;
};

}  // namespace sql

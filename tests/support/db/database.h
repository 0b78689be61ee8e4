#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"
#include "tests/support/db/general_log.h"
#include "tests/support/db/server.h"

struct st_mysql;

namespace testdb {

using Value = std::optional<std::string>;  // empty for NULL
using Rows = std::vector<std::vector<Value>>;

// A database of its own for one test, made on the test server with the
// blog's schema (sql/schema.sql) and dropped when the object goes, with an
// account of its own: the owner, named like the database, with the suite's
// password (see testnet::DatabaseConfig), allowed this database alone. The
// code under test connects as the owner, so that the statements it runs can
// be told from every other test's while tests run side by side; the raw SQL
// of the test itself runs as the suite's account over a connection of its
// own, reopened when the server has gone, and is not counted.
class Database {
 public:
  // Fails when a TEST_DB_* variable is missing or the server refuses.
  static errors::Result<std::unique_ptr<Database>> Create();
  // The same without tables.
  static errors::Result<std::unique_ptr<Database>> CreateEmpty();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& Name() const { return name_; }
  // The server as the suite's account sees it.
  const Server& GetServer() const { return server_; }
  // The same server with the owner's name and password.
  Server Owner() const;
  // The blog's connection text for this database, as its owner.
  std::string DataSource() const;

  // Runs one or more statements separated by ";" in this database.
  errors::Result<> Exec(std::string_view statements);
  // The rows of one query, every value in text form.
  errors::Result<Rows> Query(std::string_view query);
  // The single value of a query that yields one row of one column.
  errors::Result<Value> Scalar(std::string_view query);
  // What the owner's connections did so far, as a counter of SHOW STATUS
  // names it: "Com_stmt_execute" (prepared statements run),
  // "Com_stmt_prepare", "Questions" (statements of either protocol) or
  // "Connections". Read from the general query log file, which scripts/test
  // keeps on, once none of the owner's connections is inside a command (5 s
  // at most): the server logs a prepared statement when it has run, which
  // may be after its client has the answer.
  errors::Result<int64_t> StatusCounter(std::string_view name);
  // The owner's statements in the general query log, in the order run.
  errors::Result<std::vector<LoggedStatement>> Log();

 private:
  Database(Server server, std::string name) : server_(std::move(server)), name_(std::move(name)) {}
  static errors::Result<std::unique_ptr<Database>> Make(bool withSchema);
  errors::Result<st_mysql*> Connection();
  errors::Result<> WaitOwnerIdle();

  Server server_;
  std::string name_;
  st_mysql* mysql_ = nullptr;
  errors::Result<GeneralLog> log_ = errors::Fail(errors::New("no general query log"));
};

}  // namespace testdb

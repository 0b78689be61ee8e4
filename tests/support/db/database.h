#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"
#include "tests/support/db/server.h"

struct st_mysql;

namespace testdb {

using Value = std::optional<std::string>;  // empty for NULL
using Rows = std::vector<std::vector<Value>>;

// A database of its own for one test, made on the test server with the
// blog's schema (sql/schema.sql) and dropped when the object goes. Its raw
// SQL runs over a connection of its own, reopened when the server has gone.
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
  const Server& GetServer() const { return server_; }
  // The blog's connection text for this database.
  std::string DataSource() const;

  // Runs one or more statements separated by ";" in this database.
  errors::Result<> Exec(std::string_view statements);
  // The rows of one query, every value in text form.
  errors::Result<Rows> Query(std::string_view query);
  // The single value of a query that yields one row of one column.
  errors::Result<Value> Scalar(std::string_view query);
  // A counter of SHOW GLOBAL STATUS, such as "Com_stmt_execute".
  errors::Result<int64_t> StatusCounter(std::string_view name);

 private:
  Database(Server server, std::string name) : server_(std::move(server)), name_(std::move(name)) {}
  static errors::Result<std::unique_ptr<Database>> Make(bool withSchema);
  errors::Result<st_mysql*> Connection();

  Server server_;
  std::string name_;
  st_mysql* mysql_ = nullptr;
};

}  // namespace testdb

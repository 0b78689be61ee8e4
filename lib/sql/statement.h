#pragma once

#include <mysql.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"
#include "lib/sql/exec_result.h"
#include "lib/sql/param.h"
#include "lib/sql/row.h"

namespace sql {

// One prepared statement on one connection, with the buffers its rows are
// fetched into. Every column is fetched in text form; a value longer than
// its buffer is fetched again in full and the buffer kept at that size.
class Statement {
 public:
  // On failure `code` holds the client's or the server's error number.
  static errors::Result<std::unique_ptr<Statement>> Prepare(MYSQL* mysql, std::string_view query, unsigned& code);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  errors::Result<ExecResult> Exec(Params params);
  // Hands at most `limit` rows to `onRow` and discards the rest; returns how
  // many it handed over.
  errors::Result<std::size_t> Query(Params params, RowHandler onRow, std::size_t limit);

  // The error number of the last failure, 0 when it was not the client's or
  // the server's (a failed row handler, a wrong number of parameters).
  unsigned LastCode() const { return lastCode_; }
  // True when the last execution failed before the client had sent the
  // statement whole: the server cannot have run it.
  bool NeverSent() const { return neverSent_; }

 private:
  struct ColumnBuffer {
    std::string data;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool truncated = 0;
  };

  Statement(MYSQL* mysql, MYSQL_STMT* stmt) : mysql_(mysql), stmt_(stmt) {}
  errors::Error Failed();
  errors::Result<> Execute(Params params);
  errors::Result<> BindResult();
  errors::Result<> FetchLongValues();
  errors::Result<> DiscardRest();

  MYSQL* mysql_;
  MYSQL_STMT* stmt_;
  unsigned paramCount_ = 0;
  unsigned lastCode_ = 0;
  bool neverSent_ = false;
  std::vector<MYSQL_BIND> paramBinds_;
  std::vector<std::string> names_;
  std::vector<ColumnBuffer> buffers_;
  std::vector<MYSQL_BIND> resultBinds_;
  std::vector<Column> row_;
};

}  // namespace sql

#include "lib/sql/statement.h"

#include <errmsg.h>

#include "lib/sql/client_error.h"

namespace sql {
namespace {

// Room for most values of a blog's columns; longer ones grow the buffer.
constexpr std::size_t kInitialColumnBuffer = 256;
// Buffers grown past this are given back after the read, so a rare huge
// value does not stay in memory for every cached statement.
constexpr std::size_t kKeptColumnBuffer = 64 * 1024;

}  // namespace

errors::Result<std::unique_ptr<Statement>> Statement::Prepare(MYSQL* mysql, std::string_view query, unsigned& code) {
  MYSQL_STMT* raw = mysql_stmt_init(mysql);
  if (raw == nullptr) {
    code = mysql_errno(mysql);
    return errors::Fail(ClientError(code, mysql_error(mysql)));
  }
  std::unique_ptr<Statement> stmt(new Statement(mysql, raw));
  if (mysql_stmt_prepare(raw, query.data(), query.size()) != 0) {
    code = mysql_stmt_errno(raw);
    return errors::Fail(ClientError(code, mysql_stmt_error(raw)));
  }
  stmt->paramCount_ = static_cast<unsigned>(mysql_stmt_param_count(raw));
  if (MYSQL_RES* meta = mysql_stmt_result_metadata(raw)) {
    const unsigned n = mysql_num_fields(meta);
    const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    stmt->names_.reserve(n);
    for (unsigned i = 0; i < n; ++i) stmt->names_.emplace_back(fields[i].name, fields[i].name_length);
    mysql_free_result(meta);
    stmt->buffers_.resize(n);
    for (ColumnBuffer& b : stmt->buffers_) b.data.resize(kInitialColumnBuffer);
    stmt->resultBinds_.resize(n);
    stmt->row_.resize(n);
    for (unsigned i = 0; i < n; ++i) stmt->row_[i].name = stmt->names_[i];
  }
  code = 0;
  return stmt;
}

Statement::~Statement() { mysql_stmt_close(stmt_); }

// An error that arrives while rows are read is kept on the connection, not
// on the statement.
errors::Error Statement::Failed() {
  lastCode_ = mysql_stmt_errno(stmt_);
  if (lastCode_ != 0) return ClientError(lastCode_, mysql_stmt_error(stmt_));
  lastCode_ = mysql_errno(mysql_);
  return ClientError(lastCode_, mysql_error(mysql_));
}

errors::Result<> Statement::Execute(Params params) {
  lastCode_ = 0;
  neverSent_ = false;
  const auto values = params.Values();
  if (values.size() != paramCount_) {
    return errors::Fail(errors::New("sql: expected " + std::to_string(paramCount_) + " arguments, got " +
                                    std::to_string(values.size())));
  }
  if (!values.empty()) {
    static const char empty[] = "";
    paramBinds_.assign(values.size(), MYSQL_BIND{});
    for (std::size_t i = 0; i < values.size(); ++i) {
      const Param& p = values[i];
      MYSQL_BIND& b = paramBinds_[i];
      switch (p.kind) {
        case Param::Kind::Null:
          b.buffer_type = MYSQL_TYPE_NULL;
          break;
        case Param::Kind::Int:
        case Param::Kind::Bool:
          b.buffer_type = MYSQL_TYPE_LONGLONG;
          b.buffer = const_cast<int64_t*>(&p.integer);
          break;
        case Param::Kind::Text:
          b.buffer_type = MYSQL_TYPE_STRING;
          b.buffer = const_cast<char*>(p.text.data() ? p.text.data() : empty);
          b.buffer_length = p.text.size();
          break;
      }
    }
    if (mysql_stmt_bind_param(stmt_, paramBinds_.data()) != 0) return errors::Fail(Failed());
  }
  if (mysql_stmt_execute(stmt_) != 0) {
    errors::Error e = Failed();
    // The client reports "gone away" when it could not send the whole
    // statement (the server had hung up, or a send timed out part way), and
    // a statement the server did not receive whole never runs. A reply lost
    // after sending is "lost connection" instead.
    neverSent_ = lastCode_ == CR_SERVER_GONE_ERROR;
    return errors::Fail(e);
  }
  return {};
}

errors::Result<ExecResult> Statement::Exec(Params params) {
  if (auto executed = Execute(params); !executed) return errors::Fail(executed.error());
  ExecResult result{static_cast<int64_t>(mysql_stmt_insert_id(stmt_)),
                    static_cast<int64_t>(mysql_stmt_affected_rows(stmt_))};
  if (mysql_stmt_field_count(stmt_) > 0) {
    if (auto rest = DiscardRest(); !rest) return errors::Fail(rest.error());
  }
  return result;
}

errors::Result<> Statement::BindResult() {
  for (std::size_t i = 0; i < buffers_.size(); ++i) {
    ColumnBuffer& c = buffers_[i];
    MYSQL_BIND& b = resultBinds_[i];
    b = MYSQL_BIND{};
    b.buffer_type = MYSQL_TYPE_STRING;
    b.buffer = c.data.data();
    b.buffer_length = c.data.size();
    b.length = &c.length;
    b.is_null = &c.isNull;
    b.error = &c.truncated;
  }
  if (mysql_stmt_bind_result(stmt_, resultBinds_.data()) != 0) return errors::Fail(Failed());
  return {};
}

// Fetches again, in full, every value of the current row that did not fit
// its buffer, and binds the grown buffers for the rows to come.
errors::Result<> Statement::FetchLongValues() {
  bool grown = false;
  for (std::size_t i = 0; i < buffers_.size(); ++i) {
    ColumnBuffer& c = buffers_[i];
    if (c.isNull || c.length <= c.data.size()) continue;
    c.data.resize(c.length);
    MYSQL_BIND b{};
    unsigned long length = 0;
    my_bool isNull = 0, truncated = 0;
    b.buffer_type = MYSQL_TYPE_STRING;
    b.buffer = c.data.data();
    b.buffer_length = c.data.size();
    b.length = &length;
    b.is_null = &isNull;
    b.error = &truncated;
    if (mysql_stmt_fetch_column(stmt_, &b, static_cast<unsigned>(i), 0) != 0) return errors::Fail(Failed());
    grown = true;
  }
  if (grown) return BindResult();
  return {};
}

// Skips the rows not read. After an earlier failure its code stays the one
// LastCode() gives, unless skipping broke the connection.
errors::Result<> Statement::DiscardRest() {
  const unsigned earlier = lastCode_;
  // The call clears the connection's error before it reads the rest, and
  // reports a failure of that reading only there.
  const bool failed = mysql_stmt_free_result(stmt_) != 0 || mysql_errno(mysql_) != 0;
  for (ColumnBuffer& c : buffers_) {
    if (c.data.size() > kKeptColumnBuffer) {
      std::string(kInitialColumnBuffer, '\0').swap(c.data);
    }
  }
  if (!failed) return {};
  errors::Error e = Failed();
  if (earlier != 0 && !BreaksConnection(lastCode_)) lastCode_ = earlier;
  return errors::Fail(e);
}

errors::Result<std::size_t> Statement::Query(Params params, RowHandler onRow, std::size_t limit) {
  if (auto executed = Execute(params); !executed) return errors::Fail(executed.error());
  if (mysql_stmt_field_count(stmt_) == 0) return 0;
  if (auto bound = BindResult(); !bound) {
    DiscardRest();
    return errors::Fail(bound.error());
  }
  std::size_t handed = 0;
  while (handed < limit) {
    const int rc = mysql_stmt_fetch(stmt_);
    if (rc == MYSQL_NO_DATA) break;
    if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) {
      errors::Error e = Failed();
      DiscardRest();
      return errors::Fail(e);
    }
    auto fetched = FetchLongValues();
    if (fetched) {
      for (std::size_t i = 0; i < buffers_.size(); ++i) {
        const ColumnBuffer& c = buffers_[i];
        if (c.isNull) {
          row_[i].value.reset();
        } else {
          row_[i].value = std::string_view(c.data.data(), c.length);
        }
      }
      fetched = onRow(Row(row_));
    }
    if (!fetched) {
      DiscardRest();
      return errors::Fail(fetched.error());
    }
    ++handed;
  }
  if (auto rest = DiscardRest(); !rest) return errors::Fail(rest.error());
  return handed;
}

}  // namespace sql

#include "lib/sql/connection.h"

#include <algorithm>

#include "lib/sql/client_error.h"

namespace sql {
namespace {

// Statements kept per connection; the least recently used one goes first.
// Link statements differ by their number of placeholders, so the set of
// texts is open-ended.
constexpr std::size_t kMaxCachedStatements = 64;

}  // namespace

errors::Result<std::unique_ptr<Connection>> Connection::Open(const DataSource& source) {
  MYSQL* mysql = mysql_init(nullptr);
  if (mysql == nullptr) return errors::Fail(errors::New("sql: out of memory"));
  std::unique_ptr<Connection> conn(new Connection(mysql));

  // TCP even for "localhost", which the client would otherwise take as the
  // local socket.
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_optionsv(mysql, MYSQL_INIT_COMMAND, "SET NAMES utf8mb4 COLLATE utf8mb4_general_ci");

  const char* database = source.database.empty() ? nullptr : source.database.c_str();
  if (mysql_real_connect(mysql, source.host.c_str(), source.user.c_str(), source.password.c_str(), database,
                         source.port, nullptr, 0) == nullptr) {
    return errors::Fail(ClientError(mysql_errno(mysql), mysql_error(mysql)));
  }
  return conn;
}

Connection::~Connection() {
  statements_.clear();
  mysql_close(mysql_);
}

errors::Result<> Connection::Ping() {
  if (mysql_ping(mysql_) != 0) {
    const unsigned code = mysql_errno(mysql_);
    if (BreaksConnection(code)) broken_ = true;
    return errors::Fail(ClientError(code, mysql_error(mysql_)));
  }
  return {};
}

errors::Result<Statement*> Connection::Prepared(std::string_view query) {
  ++uses_;
  if (auto it = statements_.find(query); it != statements_.end()) {
    it->second.lastUse = uses_;
    return it->second.statement.get();
  }
  unsigned code = 0;
  auto prepared = Statement::Prepare(mysql_, query, code);
  if (!prepared) {
    if (BreaksConnection(code)) broken_ = true;
    return errors::Fail(prepared.error());
  }
  if (statements_.size() >= kMaxCachedStatements) {
    auto oldest = std::min_element(statements_.begin(), statements_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    statements_.erase(oldest);
  }
  Statement* stmt = prepared->get();
  statements_.emplace(std::string(query), Cached{std::move(*prepared), uses_});
  return stmt;
}

// A statement that failed in the client or the server is prepared afresh
// next time; a failure that broke the connection retires the connection.
void Connection::AfterFailure(std::string_view query, unsigned code) {
  if (code == 0) return;
  if (BreaksConnection(code)) broken_ = true;
  if (auto it = statements_.find(query); it != statements_.end()) statements_.erase(it);
}

errors::Result<ExecResult> Connection::Exec(std::string_view query, Params params) {
  auto stmt = Prepared(query);
  if (!stmt) return errors::Fail(stmt.error());
  auto result = (*stmt)->Exec(params);
  if (!result) AfterFailure(query, (*stmt)->LastCode());
  return result;
}

errors::Result<std::size_t> Connection::Query(std::string_view query, Params params, RowHandler onRow,
                                              std::size_t limit) {
  auto stmt = Prepared(query);
  if (!stmt) return errors::Fail(stmt.error());
  auto result = (*stmt)->Query(params, onRow, limit);
  if (!result) AfterFailure(query, (*stmt)->LastCode());
  return result;
}

}  // namespace sql

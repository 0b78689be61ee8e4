#include "lib/sql/connection.h"

#include <poll.h>

#include <algorithm>

#include "lib/sql/client_error.h"

namespace sql {
namespace {

// Statements kept per connection; the least recently used one goes first.
// Link statements differ by their number of placeholders, so the set of
// texts is open-ended.
constexpr std::size_t kMaxCachedStatements = 64;

// The client takes 0 as "no limit"; a limit is never less than a second.
unsigned Seconds(std::chrono::seconds limit) {
  return static_cast<unsigned>(std::max<std::chrono::seconds::rep>(limit.count(), 1));
}

}  // namespace

errors::Result<std::unique_ptr<Connection>> Connection::Open(const DataSource& source, const Options& options) {
  MYSQL* mysql = mysql_init(nullptr);
  if (mysql == nullptr) return errors::Fail(errors::New("sql: out of memory"));
  std::unique_ptr<Connection> conn(new Connection(mysql));

  // TCP even for "localhost", which the client would otherwise take as the
  // local socket.
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_optionsv(mysql, MYSQL_INIT_COMMAND, "SET NAMES utf8mb4 COLLATE utf8mb4_general_ci");
  const unsigned connectTimeout = Seconds(options.connectTimeout);
  const unsigned readTimeout = Seconds(options.readTimeout);
  const unsigned writeTimeout = Seconds(options.writeTimeout);
  mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
  // A silent reconnect would lose the prepared statements and could send a
  // statement twice; the pool replaces broken connections instead.
  const my_bool reconnect = 0;
  mysql_optionsv(mysql, MYSQL_OPT_RECONNECT, &reconnect);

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

bool Connection::ClosedByServer() const {
  const my_socket fd = mysql_get_socket(mysql_);
  if (fd == MARIADB_INVALID_SOCKET) return true;
  pollfd p{static_cast<int>(fd), POLLIN, 0};
  return poll(&p, 1, 0) != 0;
}

errors::Result<> Connection::Ping() {
  failedBeforeRunning_ = false;
  if (mysql_ping(mysql_) != 0) {
    const unsigned code = mysql_errno(mysql_);
    if (BreaksConnection(code)) broken_ = failedBeforeRunning_ = true;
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
    if (BreaksConnection(code)) broken_ = failedBeforeRunning_ = true;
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
void Connection::AfterFailure(std::string_view query, const Statement& stmt) {
  const unsigned code = stmt.LastCode();
  if (code == 0) return;
  if (BreaksConnection(code)) {
    broken_ = true;
    failedBeforeRunning_ = stmt.NeverSent();
  }
  if (auto it = statements_.find(query); it != statements_.end()) statements_.erase(it);
}

errors::Result<ExecResult> Connection::Exec(std::string_view query, Params params) {
  failedBeforeRunning_ = false;
  auto stmt = Prepared(query);
  if (!stmt) return errors::Fail(stmt.error());
  auto result = (*stmt)->Exec(params);
  if (!result) AfterFailure(query, **stmt);
  return result;
}

errors::Result<std::size_t> Connection::Query(std::string_view query, Params params, RowHandler onRow,
                                              std::size_t limit) {
  failedBeforeRunning_ = false;
  auto stmt = Prepared(query);
  if (!stmt) return errors::Fail(stmt.error());
  auto result = (*stmt)->Query(params, onRow, limit);
  if (!result) AfterFailure(query, **stmt);
  return result;
}

}  // namespace sql

#include "tests/support/db/database.h"

#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>
#include <iterator>
#include <fstream>
#include <random>
#include <sstream>

namespace testdb {
namespace {

errors::Error MysqlError(MYSQL* m, std::string_view doing) {
  return errors::New(std::string(doing) + ": Error " + std::to_string(mysql_errno(m)) + ": " + mysql_error(m));
}

errors::Result<MYSQL*> Connect(const Server& s, const char* database) {
  MYSQL* m = mysql_init(nullptr);
  if (m == nullptr) return errors::Fail(errors::New("mysql_init failed"));
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  unsigned port = 0;
  std::from_chars(s.port.data(), s.port.data() + s.port.size(), port);
  if (mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), database, port, nullptr,
                         CLIENT_MULTI_STATEMENTS) == nullptr) {
    auto e = MysqlError(m, "connecting to the test database");
    mysql_close(m);
    return errors::Fail(e);
  }
  return m;
}

// Runs statements and reads every result; keeps the rows of the last one.
errors::Result<Rows> Run(MYSQL* m, std::string_view statements) {
  if (mysql_real_query(m, statements.data(), statements.size()) != 0) {
    return errors::Fail(MysqlError(m, "running test SQL"));
  }
  Rows rows;
  int status = 0;
  do {
    if (MYSQL_RES* res = mysql_store_result(m)) {
      rows.clear();
      const unsigned n = mysql_num_fields(res);
      while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        auto& out = rows.emplace_back();
        for (unsigned i = 0; i < n; ++i) {
          out.push_back(row[i] ? Value(std::string(row[i], lengths[i])) : std::nullopt);
        }
      }
      mysql_free_result(res);
    } else if (mysql_field_count(m) != 0) {
      return errors::Fail(MysqlError(m, "reading a test result"));
    }
    status = mysql_next_result(m);
  } while (status == 0);
  if (status > 0) return errors::Fail(MysqlError(m, "running test SQL"));
  return rows;
}

std::string FreshName() {
  std::random_device random;
  std::uniform_int_distribution<uint64_t> digits;
  char hex[17] = {};
  auto [end, ec] = std::to_chars(hex, hex + 16, digits(random), 16);
  return "blog_t_" + std::string(hex, end);
}

errors::Result<std::string> Schema() {
  const std::string path = std::string(BLOG_SOURCE_DIR) + "/sql/schema.sql";
  std::ifstream in(path);
  if (!in) return errors::Fail(errors::New("cannot read " + path));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out.push_back('\\');
    out.push_back(c);
  }
  return out + "'";
}

}  // namespace

errors::Result<std::unique_ptr<Database>> Database::Create() { return Make(true); }
errors::Result<std::unique_ptr<Database>> Database::CreateEmpty() { return Make(false); }

errors::Result<std::unique_ptr<Database>> Database::Make(bool withSchema) {
  auto server = ServerFromEnv();
  if (!server) return errors::Fail(server.error());
  std::unique_ptr<Database> db(new Database(std::move(*server), FreshName()));
  auto m = Connect(db->server_, nullptr);
  if (!m) return errors::Fail(m.error());
  db->mysql_ = *m;
  // Where the server logs every statement, from here on.
  auto logged = Run(db->mysql_, "SELECT IF(@@general_log_file LIKE '/%', @@general_log_file, "
                                "CONCAT(@@datadir, @@general_log_file)), @@general_log, @@log_output");
  if (!logged) return errors::Fail(logged.error());
  if (logged->size() == 1 && (*logged)[0][1] == Value("1") && (*logged)[0][2].value_or("").find("FILE") != std::string::npos) {
    db->log_ = GeneralLog::Open((*logged)[0][0].value_or(""), db->name_);
  } else {
    db->log_ = errors::Fail(errors::New("the server keeps no general query log file: run the tests through scripts/test"));
  }
  const std::string account = Quoted(db->name_) + "@'%'";
  const std::string create =
      "CREATE DATABASE `" + db->name_ + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci; "
      "CREATE USER " + account + " IDENTIFIED BY " + Quoted(db->server_.password) + "; "
      "GRANT ALL PRIVILEGES ON `" + db->name_ + "`.* TO " + account;
  if (auto r = Run(db->mysql_, create); !r) return errors::Fail(r.error());
  if (mysql_select_db(db->mysql_, db->name_.c_str()) != 0) {
    return errors::Fail(MysqlError(db->mysql_, "selecting the test database"));
  }
  if (withSchema) {
    auto schema = Schema();
    if (!schema) return errors::Fail(schema.error());
    if (auto r = db->Exec(*schema); !r) return errors::Fail(r.error());
  }
  return db;
}

Database::~Database() {
  if (auto m = Connection()) {
    Run(*m, "DROP DATABASE IF EXISTS `" + name_ + "`; DROP USER IF EXISTS " + Quoted(name_) + "@'%'");
  }
  if (mysql_ != nullptr) mysql_close(mysql_);
}

Server Database::Owner() const {
  Server owner = server_;
  owner.user = name_;
  return owner;
}

std::string Database::DataSource() const { return testdb::DataSource(Owner(), name_); }

errors::Result<MYSQL*> Database::Connection() {
  if (mysql_ != nullptr && mysql_ping(mysql_) == 0) return mysql_;
  if (mysql_ != nullptr) mysql_close(mysql_);
  mysql_ = nullptr;
  auto m = Connect(server_, name_.c_str());
  if (!m) return errors::Fail(m.error());
  mysql_ = *m;
  return mysql_;
}

errors::Result<> Database::Exec(std::string_view statements) {
  auto m = Connection();
  if (!m) return errors::Fail(m.error());
  if (auto r = Run(*m, statements); !r) return errors::Fail(r.error());
  return {};
}

errors::Result<Rows> Database::Query(std::string_view query) {
  auto m = Connection();
  if (!m) return errors::Fail(m.error());
  return Run(*m, query);
}

errors::Result<Value> Database::Scalar(std::string_view query) {
  auto rows = Query(query);
  if (!rows) return errors::Fail(rows.error());
  if (rows->size() != 1 || (*rows)[0].size() != 1) {
    return errors::Fail(errors::New("expected one value from: " + std::string(query)));
  }
  return (*rows)[0][0];
}

errors::Result<> Database::WaitOwnerIdle() {
  const std::string busy = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = " + Quoted(name_) +
                           " AND COMMAND <> 'Sleep'";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (true) {
    auto count = Scalar(busy);
    if (!count) return errors::Fail(count.error());
    if (count->value_or("") == "0" || std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

errors::Result<int64_t> Database::StatusCounter(std::string_view name) {
  // The counter and the log's commands it counts, separated by "|".
  static constexpr std::pair<std::string_view, std::string_view> kCommands[] = {
      {"Com_stmt_execute", "|Execute|"},
      {"Com_stmt_prepare", "|Prepare|"},
      {"Questions", "|Query|Execute|"},
      {"Connections", "|Connect|"},
  };
  const auto* known = std::find_if(std::begin(kCommands), std::end(kCommands),
                                   [&](const auto& entry) { return entry.first == name; });
  if (known == std::end(kCommands)) {
    return errors::Fail(errors::New("no counter " + std::string(name) + " for one account"));
  }
  auto entries = Log();
  if (!entries) return errors::Fail(entries.error());
  return std::count_if(entries->begin(), entries->end(), [&](const LoggedStatement& s) {
    return known->second.find("|" + s.command + "|") != std::string_view::npos;
  });
}

errors::Result<std::vector<LoggedStatement>> Database::Log() {
  if (!log_) return errors::Fail(log_.error());
  if (auto idle = WaitOwnerIdle(); !idle) return errors::Fail(idle.error());
  if (auto read = log_->Read(); !read) return errors::Fail(read.error());
  return log_->Entries();
}

}  // namespace testdb

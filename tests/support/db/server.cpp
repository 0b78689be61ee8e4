#include "tests/support/db/server.h"

#include <cstdlib>

namespace testdb {
namespace {

errors::Result<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    return errors::Fail(errors::New(std::string(name) + " is not set: run the database tests through scripts/test"));
  }
  return std::string(value);
}

std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

errors::Result<Server> ServerFromEnv() {
  Server s;
  const std::pair<const char*, std::string*> fields[] = {
      {"TEST_DB_HOST", &s.host}, {"TEST_DB_PORT", &s.port},         {"TEST_DB_USER", &s.user},
      {"TEST_DB_PASSWORD", &s.password}, {"TEST_DB_NAME", &s.database},
  };
  for (const auto& [name, field] : fields) {
    auto value = Variable(name);
    if (!value) return errors::Fail(value.error());
    *field = std::move(*value);
  }
  return s;
}

std::string DataSource(const Server& server, const std::string& database) {
  return server.user + ":" + server.password + "@tcp(" + server.host + ":" + server.port + ")/" + database;
}

errors::Result<> RestartServer() {
  auto ctl = Variable("TEST_DB_CTL");
  if (!ctl) return errors::Fail(ctl.error());
  auto datadir = Variable("TEST_DB_DATADIR");
  if (!datadir) return errors::Fail(datadir.error());
  const std::string command = ShellQuoted(*ctl) + " restart " + ShellQuoted(*datadir);
  if (const int status = std::system(command.c_str()); status != 0) {
    return errors::Fail(errors::New("restarting the test database failed: " + command + " gave " +
                                    std::to_string(status)));
  }
  return {};
}

}  // namespace testdb

#pragma once

#include <string>

#include "lib/errors/error.h"

namespace testdb {

// The test server given by the TEST_DB_* variables of scripts/test.
struct Server {
  std::string host;
  std::string port;
  std::string user;
  std::string password;
  std::string database;  // the database scripts/test made; fresh ones are made beside it
};

// Fails, naming the variable, when one is not set.
errors::Result<Server> ServerFromEnv();

// The connection text of the blog for `database` on `server`.
std::string DataSource(const Server& server, const std::string& database);

// Restarts the server ($TEST_DB_CTL restart $TEST_DB_DATADIR) and returns
// once it answers again.
errors::Result<> RestartServer();

}  // namespace testdb

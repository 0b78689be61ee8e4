#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "internal/interfaces/env.h"
#include "lib/errors/error.h"
#include "lib/sql/db.h"

namespace db {

// The connection text user:password@tcp(host:port)/name of the settings.
std::string DataSource(const interfaces::IEnv& env);

// Opens the database of the settings and pings it once; the ping opens the
// first connection. Errors of the client and the server come back as they are.
errors::Result<std::shared_ptr<sql::DB>> Init(const interfaces::IEnv& env);

}  // namespace db

namespace db {

// How long start-up waits before trying the database again after failed
// try number `tries` (1, 2, ...): 1, 2, 4 ... seconds, at most 30.
std::chrono::seconds RetryDelay(int tries);

// Init, tried again while DB_WAIT_SECONDS allow, each failure logged with the
// server's host:port and the configuration file. The error that ends it
// names them too.
errors::Result<std::shared_ptr<sql::DB>> Connect(const interfaces::IEnv& env);

}  // namespace db

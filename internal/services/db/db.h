#pragma once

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

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/errors/error.h"

namespace sql {

// Where and as whom to connect, read from a connection text of the form
// user:password@tcp(host:port)/dbname.
struct DataSource {
  std::string user;
  std::string password;
  std::string host;
  uint16_t port = 0;
  std::string database;
};

// Reads a connection text. The password may hold any character: the user
// ends at the first ':' and the address begins after the last '@'. Error
// texts say what is wrong without quoting the connection text.
errors::Result<DataSource> ParseDataSource(std::string_view text);

}  // namespace sql

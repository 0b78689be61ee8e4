#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lib/errors/error.h"

namespace testdb {

// One statement of the server's general query log.
struct LoggedStatement {
  std::string thread;   // the connection's id
  std::string command;  // "Execute", "Query", "Prepare", "Connect", ...
  std::string text;     // for "Execute", the statement with its values in place
};

// The entries of one account in the server's general query log file, from
// the moment this object is made on, read further on each Read(). An entry
// belongs to the account whose Connect line last named its connection id.
// The file, not the log table: under concurrent writers the table showed
// rows late.
class GeneralLog {
 public:
  // Fails when the file cannot be read.
  static errors::Result<GeneralLog> Open(std::string path, std::string account);

  // Reads what the server wrote since the last call.
  errors::Result<> Read();
  const std::vector<LoggedStatement>& Entries() const { return entries_; }

 private:
  GeneralLog(std::string path, std::string account, std::uintmax_t offset)
      : path_(std::move(path)), account_(std::move(account)), offset_(offset) {}
  void Take(const std::string& line);

  std::string path_;
  std::string account_;
  std::uintmax_t offset_;
  std::string unfinished_;                // a line whose end is not written yet
  std::map<std::string, bool> accounts_;  // connection id: whether it is the account's
  std::vector<LoggedStatement> entries_;
  bool lastIsOwn_ = false;                // whether a continuation line extends an own entry
};

}  // namespace testdb

/*
 * Follows the server's general query log file and keeps the entries of one account. Opening notes
 * the current file size, and each read continues from there, cuts the new bytes into lines and
 * hands them on one by one. Connect lines tell which connection ids belong to the account; later
 * entries are kept or dropped by their id. Lines that are no entry extend the previous one if it
 * was kept.
 */
#include "tests/support/db/general_log.h"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace testdb {
namespace {

// An entry line: "YYMMDD HH:MM:SS\t" or "\t\t", the connection id right
// aligned, one space, the command, a tab, the argument. Any other line
// continues the argument of the entry before it, or is one of the lines the
// server writes when it opens the file.
struct EntryLine {
  std::string thread, command, argument;
};

// "\t\t   12 Query\tSELECT 1" gives thread 12, command Query and argument SELECT 1. `out` may be
// partly filled when the result is false.
bool ParseEntry(const std::string& line, EntryLine& out) {
  std::size_t i = 0;
  if (line.starts_with("\t\t")) {
    i = 2;
  } else if (line.size() > 16 && std::isdigit(static_cast<unsigned char>(line[0])) && line[6] == ' ' &&
             line[15] == '\t') {
    // Date, space and time take 6 + 1 + 8 = 15 characters, so the tab stands at index 15 and the
    // id field starts at 16.
    i = 16;
  } else {
    return false;
  }
  while (i < line.size() && line[i] == ' ') ++i;
  const std::size_t idStart = i;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
  if (i == idStart || i >= line.size() || line[i] != ' ') return false;
  const std::size_t tab = line.find('\t', i + 1);
  if (tab == std::string::npos || tab == i + 1) return false;
  out.thread = line.substr(idStart, i - idStart);
  out.command = line.substr(i + 1, tab - i - 1);
  out.argument = line.substr(tab + 1);
  // Keeps SQL text that happens to look like an entry out: a continuation line "\t\t12 + 3\tx"
  // would give the command "+ 3" and is refused.
  for (char c : out.command) {
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != ' ' && c != '_') return false;
  }
  return true;
}

bool OpeningLine(const std::string& line) {
  return line.find(", Version: ") != std::string::npos || line.starts_with("Tcp port: ") ||
         line.starts_with("Time\t");
}

}  // namespace

// Starting at the present size skips older entries. A connection made before this has no Connect
// line in view and counts as foreign.
errors::Result<GeneralLog> GeneralLog::Open(std::string path, std::string account) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return errors::Fail(errors::New("cannot read the general query log " + path + ": " + error.message()));
  return GeneralLog(std::move(path), std::move(account), size);
}

errors::Result<> GeneralLog::Read() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return errors::Fail(errors::New("cannot read the general query log " + path_));
  in.seekg(static_cast<std::streamoff>(offset_));
  std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Counts the bytes of an incomplete last line too; they wait in `unfinished_` and are not read
  // again. After "ab\ncd", "ab" is taken and "cd" kept; a later "e\n" completes "cde".
  offset_ += chunk.size();
  std::string text = std::move(unfinished_) + chunk;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    Take(text.substr(start, end - start));
  }
  unfinished_ = text.substr(start);
  return {};
}

void GeneralLog::Take(const std::string& line) {
  EntryLine entry;
  if (!ParseEntry(line, entry)) {
    if (OpeningLine(line)) {
      // Without this, the lines the server writes on opening the file would be appended to the
      // last statement.
      lastIsOwn_ = false;
    } else if (lastIsOwn_) {
      // `entries_` cannot be empty here, because the flag is set only together with adding an
      // entry.
      entries_.back().text += "\n" + line;
    }
    return;
  }
  if (entry.command == "Connect") {
    // The "@" ends the name, so an account is not mistaken for a longer one that starts the same.
    // A reused connection id gets its new owner here.
    accounts_[entry.thread] = entry.argument.starts_with(account_ + "@");
  }
  const auto known = accounts_.find(entry.thread);
  lastIsOwn_ = known != accounts_.end() && known->second;
  if (lastIsOwn_) entries_.push_back({entry.thread, entry.command, entry.argument});
}

}  // namespace testdb

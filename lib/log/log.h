#pragma once

#include <string_view>

// The plain logger: every line goes to standard error as
// "YYYY/MM/DD HH:MM:SS message" in local time, written with one system call so
// that it reaches a pipe at once and lines of concurrent writers never mix.
namespace logging {

void Print(std::string_view message);

// Writes the line, then ends the process with exit status 1.
[[noreturn]] void Fatal(std::string_view message);

}  // namespace logging

#pragma once

#include <cstdint>
#include <string_view>

// The plain logger: every line goes to standard error as
// "YYYY/MM/DD HH:MM:SS message" in local time. A caller never waits for
// standard error: lines go through a bounded queue to one writer thread,
// which writes what is queued at once, each line whole. When the queue is
// full (standard error read slower than lines come), new lines are dropped
// and counted, and the count is written as a line of its own once there is
// room again.
namespace logging {

void Print(std::string_view message);

// Writes what is queued and the line, then ends the process with exit
// status 1.
[[noreturn]] void Fatal(std::string_view message);

// Waits until every line printed before the call is written (or dropped).
void Flush();

// What the queue holds at most, in bytes of text and in lines.
inline constexpr size_t kQueueBytes = 1024 * 1024;
inline constexpr size_t kQueueLines = 8192;

}  // namespace logging

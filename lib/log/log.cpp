#include "lib/log/log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace logging {
namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void Print(std::string_view message) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  size_t stamp_len = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);

  std::string line;
  line.reserve(stamp_len + message.size() + 1);
  line.append(stamp, stamp_len).append(message).push_back('\n');
  WriteAll(STDERR_FILENO, line);
}

void Fatal(std::string_view message) {
  Print(message);
  std::_Exit(1);
}

}  // namespace logging

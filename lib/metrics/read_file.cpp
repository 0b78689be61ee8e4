#include "lib/metrics/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/files/unique_fd.h"

namespace metrics {

errors::Result<std::string> ReadWholeFile(const std::string& path) {
  auto failed = [&path](int code) {
    return errors::Fail(errors::New("metrics: reading " + path + ": " + std::strerror(code)));
  };
  files::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return failed(errno);
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace metrics

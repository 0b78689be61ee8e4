#include "internal/services/media/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "lib/files/unique_fd.h"

namespace media {
namespace {

constexpr std::size_t kReads[] = {4 << 10, 64 << 10, 64 << 20};

}  // namespace

std::optional<picture::Picture> ReadPictureFile(const std::string& path) {
  files::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const auto file_size = static_cast<std::size_t>(info.st_size);
  std::string bytes;
  for (std::size_t limit : kReads) {
    const std::size_t want = std::min(limit, file_size);
    if (want <= bytes.size()) continue;
    const std::size_t have = bytes.size();
    bytes.resize(want);
    std::size_t filled = have;
    while (filled < want) {
      ssize_t n = ::pread(file.get(), bytes.data() + filled, want - filled, static_cast<off_t>(filled));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    if (auto found = picture::Inspect(bytes)) return found;
    if (filled < want) return std::nullopt;  // the file ended or failed early
  }
  return std::nullopt;
}

}  // namespace media

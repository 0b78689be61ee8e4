#include "lib/http/kept_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <unordered_map>

#include "lib/files/unique_fd.h"

namespace http {
namespace {

// Files above this are read for every request; the static files of a site
// are far smaller.
constexpr std::size_t kMaxKeptFile = 1 << 20;
// What one thread keeps, at most; past it the thread starts afresh.
constexpr std::size_t kMaxKeptBytes = 16 << 20;
constexpr std::size_t kMaxKeptFiles = 512;
// A file changed this recently may change again within the clock's
// granularity and keep its times and size: it is read again until it is
// older than this.
constexpr std::time_t kSettledSeconds = 2;

// What tells one version of a file from another: a file replaced, rewritten
// or touched changes at least one of these.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  explicit Identity(const struct stat& info)
      : device(info.st_dev), inode(info.st_ino), size(info.st_size), modified(info.st_mtim), changed(info.st_ctim) {}

  bool operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

struct KeptFile {
  Identity identity;
  std::shared_ptr<const std::string> body;
};

struct Kept {
  std::unordered_map<std::string, KeptFile> files;
  std::size_t bytes = 0;
};

Kept& ThisThreadsFiles() {
  thread_local Kept kept;
  return kept;
}

// Reads the regular file whole, as it is when opened; its identity is taken
// from the open file, so bytes and identity belong to the same version.
std::shared_ptr<std::string> ReadWhole(const std::string& path, bool& is_directory, struct stat& info) {
  files::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return nullptr;
  if (::fstat(file.get(), &info) != 0) return nullptr;
  is_directory = S_ISDIR(info.st_mode);
  if (!S_ISREG(info.st_mode)) return nullptr;
  auto body = std::make_shared<std::string>(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < body->size()) {
    ssize_t n = ::read(file.get(), body->data() + done, body->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return nullptr;
    done += static_cast<std::size_t>(n);
  }
  return body;
}

}  // namespace

std::shared_ptr<const std::string> ReadKeptFile(const std::string& path, bool& is_directory) {
  is_directory = false;
  Kept& kept = ThisThreadsFiles();
  auto found = kept.files.find(path);
  if (found != kept.files.end()) {
    struct stat now {};
    if (::stat(path.c_str(), &now) == 0 && Identity(now) == found->second.identity) return found->second.body;
    kept.bytes -= found->second.body->size();
    kept.files.erase(found);
  }

  struct stat info {};
  std::shared_ptr<const std::string> body = ReadWhole(path, is_directory, info);
  if (body == nullptr || body->size() > kMaxKeptFile) return body;
  const std::time_t now = std::time(nullptr);
  if (info.st_mtim.tv_sec > now - kSettledSeconds || info.st_ctim.tv_sec > now - kSettledSeconds) return body;
  if (kept.files.size() >= kMaxKeptFiles || kept.bytes + body->size() > kMaxKeptBytes) {
    kept.files.clear();
    kept.bytes = 0;
  }
  kept.files.emplace(path, KeptFile{Identity(info), body});
  kept.bytes += body->size();
  return body;
}

}  // namespace http

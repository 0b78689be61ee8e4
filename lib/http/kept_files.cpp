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

// One version of a file's bytes, with their representations when made.
struct KeptBytes {
  std::string plain;
  Representations representations;
  bool represented = false;
};

struct KeptFile {
  Identity identity;
  std::shared_ptr<const KeptBytes> bytes;
  std::size_t size = 0;  // counted against the thread's bound: plain and compressed
};

FileBytes Found(const std::shared_ptr<const KeptBytes>& kept) {
  return {.body = std::shared_ptr<const std::string>(kept, &kept->plain),
          .representations = kept->represented ? &kept->representations : nullptr};
}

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
std::shared_ptr<KeptBytes> ReadWhole(const std::string& path, bool& is_directory, struct stat& info) {
  files::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return nullptr;
  if (::fstat(file.get(), &info) != 0) return nullptr;
  is_directory = S_ISDIR(info.st_mode);
  if (!S_ISREG(info.st_mode)) return nullptr;
  auto kept = std::make_shared<KeptBytes>();
  std::string& body = kept->plain;
  body.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < body.size()) {
    ssize_t n = ::read(file.get(), body.data() + done, body.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return nullptr;
    done += static_cast<std::size_t>(n);
  }
  return kept;
}

}  // namespace

FileBytes ReadKeptFile(const std::string& path, bool& is_directory, const MakeRepresentations* represent,
                       std::time_t now) {
  is_directory = false;
  Kept& kept = ThisThreadsFiles();
  if (auto found = kept.files.find(path); found != kept.files.end()) {
    struct stat current {};
    // A version kept without the representations asked for is read again.
    if (::stat(path.c_str(), &current) == 0 && Identity(current) == found->second.identity &&
        (represent == nullptr || found->second.bytes->represented)) {
      return Found(found->second.bytes);
    }
    kept.bytes -= found->second.size;
    kept.files.erase(found);
  }

  struct stat info {};
  std::shared_ptr<KeptBytes> bytes = ReadWhole(path, is_directory, info);
  if (bytes == nullptr) return {};
  if (bytes->plain.size() > kMaxKeptFile) return {.body = std::shared_ptr<const std::string>(bytes, &bytes->plain)};
  if (info.st_mtim.tv_sec > now - kSettledSeconds || info.st_ctim.tv_sec > now - kSettledSeconds) {
    return {.body = std::shared_ptr<const std::string>(bytes, &bytes->plain)};
  }
  if (represent != nullptr) {
    // May wait, while other requests of this thread use the files kept.
    bytes->representations = (*represent)(bytes->plain, info.st_mtim.tv_sec);
    bytes->represented = true;
  }
  const std::size_t size = bytes->plain.size() + bytes->representations.Bytes();
  if (auto again = kept.files.find(path); again != kept.files.end()) {
    kept.bytes -= again->second.size;
    kept.files.erase(again);
  }
  if (kept.files.size() >= kMaxKeptFiles || kept.bytes + size > kMaxKeptBytes) {
    kept.files.clear();
    kept.bytes = 0;
  }
  auto& entry = kept.files.emplace(path, KeptFile{Identity(info), std::move(bytes), size}).first->second;
  kept.bytes += size;
  return Found(entry.bytes);
}

}  // namespace http

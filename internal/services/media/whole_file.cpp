#include "internal/services/media/whole_file.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "lib/files/unique_fd.h"

namespace media {
namespace {

constexpr std::string_view kTemporaryPrefix = ".upload-";
constexpr int kAttempts = 8;

// Names the file being written, never its temporary name, and a full disk
// by the folder alone: reports of the same failure read alike.
errors::Error SystemError(std::string_view what, const std::string& path, const std::string& folder) {
  if (errno == ENOSPC || errno == EDQUOT) {
    return errors::StatusError(kDiskFull, "media: no space left on the disk of " + folder);
  }
  return errors::New("media: " + std::string(what) + " " + path + ": " + std::strerror(errno));
}

std::optional<std::string> RandomSuffix() {
  unsigned char random[8];
  if (RAND_bytes(random, sizeof random) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string suffix;
  for (unsigned char byte : random) {
    suffix.push_back(kHex[byte >> 4]);
    suffix.push_back(kHex[byte & 15]);
  }
  return suffix;
}

// A temporary file that is removed when it goes, unless it was renamed.
class TemporaryFile {
 public:
  TemporaryFile(std::string path, std::string shown, std::string folder, int fd)
      : path_(std::move(path)), shown_(std::move(shown)), folder_(std::move(folder)), fd_(fd) {}
  ~TemporaryFile() {
    if (!renamed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  errors::Result<> Write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return errors::Fail(SystemError("write", shown_, folder_));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // The mode asked for, whatever the process's umask keeps back.
    if (::fchmod(fd_.get(), 0644) != 0) return errors::Fail(SystemError("chmod", shown_, folder_));
    if (::fsync(fd_.get()) != 0) return errors::Fail(SystemError("sync", shown_, folder_));
    return {};
  }

  errors::Result<> RenameTo(const std::string& path) {
    if (::rename(path_.c_str(), path.c_str()) != 0) return errors::Fail(SystemError("rename to", path, folder_));
    renamed_ = true;
    return {};
  }

 private:
  std::string path_;
  std::string shown_;  // the name it is written for, in messages
  std::string folder_;
  files::UniqueFd fd_;
  bool renamed_ = false;
};

}  // namespace

errors::Result<> WriteWholeFile(const std::string& folder, std::string_view name, std::string_view bytes) {
  const std::string target = folder + "/" + std::string(name);
  std::optional<TemporaryFile> temporary;
  for (int attempt = 0; attempt < kAttempts && !temporary; ++attempt) {
    std::optional<std::string> suffix = RandomSuffix();
    if (!suffix) return errors::Fail(errors::New("media: no random bytes for a temporary name"));
    std::string path = folder + "/" + std::string(kTemporaryPrefix) + *suffix;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      temporary.emplace(std::move(path), target, folder, fd);
    } else if (errno != EEXIST) {
      return errors::Fail(SystemError("create a file in", folder, folder));
    }
  }
  if (!temporary) return errors::Fail(errors::New("media: no free temporary name in " + folder));
  if (auto written = temporary->Write(bytes); !written) return written;
  if (auto renamed = temporary->RenameTo(target); !renamed) return renamed;
  // The new name itself reaches the disk with the folder.
  files::UniqueFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.valid()) ::fsync(directory.get());
  return {};
}

bool IsTemporaryName(std::string_view name) { return name.starts_with(kTemporaryPrefix); }

}  // namespace media

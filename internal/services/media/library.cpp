#include "internal/services/media/library.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

#include "internal/services/media/picture_file.h"
#include "internal/services/media/stored_name.h"
#include "internal/services/media/whole_file.h"

namespace media {
namespace {

namespace fs = std::filesystem;

int64_t ModifiedNs(const struct stat& info) {
  return static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

StoredPicture Describe(std::string name, const struct stat& info, const std::string& path) {
  std::optional<picture::Picture> found = ReadPictureFile(path);
  return StoredPicture{
      .name = std::move(name),
      .bytes = static_cast<uint64_t>(info.st_size),
      .modified_ns = ModifiedNs(info),
      .size = found ? std::optional<picture::Size>(found->size) : std::nullopt,
      .variants = {},
  };
}

StoredVariant DescribeVariant(std::string name, const std::string& path) {
  struct stat info {};
  const uint64_t bytes = ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  return StoredVariant{.name = std::move(name), .bytes = bytes, .picture = ReadPictureFile(path)};
}

// Narrowest first; at one width AVIF, then WebP, then the original's format.
void SortVariants(std::vector<StoredVariant>& variants) {
  auto rank = [](const StoredVariant& variant) {
    const uint32_t width = variant.picture ? variant.picture->size.width : 0;
    const std::string_view extension = std::string_view(variant.name).substr(variant.name.rfind('.') + 1);
    const int format = extension == "avif" ? 0 : extension == "webp" ? 1 : 2;
    return std::tuple(width, format, variant.name);
  };
  std::sort(variants.begin(), variants.end(),
            [&](const StoredVariant& a, const StoredVariant& b) { return rank(a) < rank(b); });
}

bool IsPlainSegment(const fs::path& part) {
  const std::string text = part.string();
  if (text.empty() || text == "." || text == "..") return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

fs::path Normal(const fs::path& path) {
  fs::path normal = fs::absolute(path).lexically_normal();
  if (normal.has_parent_path() && normal.filename().empty()) normal = normal.parent_path();  // "a/b/" is "a/b"
  return normal;
}

// `inner` relative to `outer` when it lies below it; empty otherwise.
fs::path Below(const fs::path& inner, const fs::path& outer) {
  fs::path relative = inner.lexically_relative(outer);
  if (relative.empty() || relative == "." || *relative.begin() == "..") return {};
  return relative;
}

}  // namespace

std::string Library::AddressOf(std::string_view name) const { return address_prefix_ + std::string(name); }

std::optional<std::string_view> Library::NameAt(std::string_view address) const {
  if (!address.starts_with(address_prefix_)) return std::nullopt;
  std::string_view name = address.substr(address_prefix_.size());
  if (!IsStoredName(name)) return std::nullopt;
  return name;
}

errors::Result<Saved> Library::Save(std::string_view bytes, picture::Format format) const {
  errors::Result<std::string> name = StoredName(bytes, format);
  if (!name) return errors::Fail(name.error());
  std::error_code failed;
  fs::create_directories(folder_, failed);
  if (failed) return errors::Fail(errors::New("media: create the folder " + folder_ + ": " + failed.message()));
  struct stat info {};
  if (::stat(PathOf(*name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) return Saved{std::move(*name), false};
  if (auto written = WriteWholeFile(folder_, *name, bytes); !written) return errors::Fail(written.error());
  return Saved{std::move(*name), true};
}

errors::Result<std::vector<StoredPicture>> Library::List() const {
  std::vector<StoredPicture> pictures;
  std::error_code failed;
  fs::directory_iterator entries(folder_, failed);
  if (failed == std::errc::no_such_file_or_directory) return pictures;
  if (failed) return errors::Fail(errors::New("media: read the folder " + folder_ + ": " + failed.message()));
  std::map<std::string, std::vector<StoredVariant>, std::less<>> variants;  // by the hash of their picture
  for (const fs::directory_entry& entry : entries) {
    std::string name = entry.path().filename().string();
    if (IsVariantName(name)) {
      const std::string hash = name.substr(0, name.find('-'));
      variants[hash].push_back(DescribeVariant(name, PathOf(name)));
      continue;
    }
    if (!IsStoredName(name)) continue;
    struct stat info {};
    const std::string path = PathOf(name);
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;  // gone meanwhile, or not a file
    pictures.push_back(Describe(std::move(name), info, path));
  }
  for (StoredPicture& picture : pictures) {
    auto own = variants.find(std::string_view(picture.name).substr(0, picture.name.find('.')));
    if (own == variants.end()) continue;
    picture.variants = std::move(own->second);
    SortVariants(picture.variants);
  }
  std::sort(pictures.begin(), pictures.end(), [](const StoredPicture& a, const StoredPicture& b) {
    if (a.modified_ns != b.modified_ns) return a.modified_ns > b.modified_ns;
    return a.name < b.name;
  });
  return pictures;
}

errors::Result<std::optional<StoredPicture>> Library::Find(std::string_view name) const {
  if (!IsStoredName(name)) return std::optional<StoredPicture>();
  const std::string path = PathOf(name);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<StoredPicture>();
    return errors::Fail(errors::New("media: stat " + path + ": " + std::strerror(errno)));
  }
  if (!S_ISREG(info.st_mode)) return std::optional<StoredPicture>();
  StoredPicture found = Describe(std::string(name), info, path);
  std::error_code failed;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, failed)) {
    std::string file = entry.path().filename().string();
    if (IsVariantOf(file, name)) found.variants.push_back(DescribeVariant(file, PathOf(file)));
  }
  SortVariants(found.variants);
  return std::optional<StoredPicture>(std::move(found));
}

errors::Result<> Library::SaveVariants(const std::vector<EncodedVariant>& variants) const {
  for (const EncodedVariant& variant : variants) {
    struct stat info {};
    if (::stat(PathOf(variant.name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) continue;
    if (auto written = WriteWholeFile(folder_, variant.name, variant.bytes); !written) return written;
  }
  return {};
}

bool Library::HasAll(const std::vector<std::string>& names) const {
  return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
    struct stat info {};
    return ::stat(PathOf(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  });
}

errors::Result<bool> Library::Remove(std::string_view name) const {
  if (!IsStoredName(name)) return false;
  const std::string path = PathOf(name);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return errors::Fail(errors::New("media: stat " + path + ": " + std::strerror(errno)));
  }
  // Variants first: a picture whose removal stops halfway is still listed,
  // and can be removed again.
  std::error_code failed;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, failed)) {
    const std::string file = entry.path().filename().string();
    if (!IsVariantOf(file, name)) continue;
    if (::unlink(PathOf(file).c_str()) != 0 && errno != ENOENT) {
      return errors::Fail(errors::New("media: remove " + PathOf(file) + ": " + std::strerror(errno)));
    }
  }
  if (failed) return errors::Fail(errors::New("media: read the folder " + folder_ + ": " + failed.message()));
  if (::unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return errors::Fail(errors::New("media: remove " + path + ": " + std::strerror(errno)));
}

std::optional<picture::Size> Library::SizeAt(std::string_view address) const {
  std::optional<std::string_view> name = NameAt(address);
  if (!name) return std::nullopt;
  std::optional<picture::Picture> found = ReadPictureFile(PathOf(*name));
  if (!found) return std::nullopt;
  return found->size;
}

errors::Result<Library> OpenLibrary(std::string_view media_dir, std::string_view static_root) {
  std::error_code failed;
  const fs::path media = Normal(fs::path(media_dir));
  const fs::path root = Normal(fs::path(static_root));
  fs::path relative = Below(media, root);
  if (relative.empty()) {
    const fs::path real_media = fs::weakly_canonical(media, failed);
    const fs::path real_root = failed ? fs::path() : fs::weakly_canonical(root, failed);
    if (!failed) relative = Below(real_media, real_root);
  }
  if (relative.empty()) {
    return errors::Fail(errors::New("media: MEDIA_DIR " + std::string(media_dir) + " is not a folder inside " +
                                    std::string(static_root) + ", whose files alone are served"));
  }
  std::string prefix = "/";
  for (const fs::path& part : relative) {
    if (!IsPlainSegment(part)) {
      return errors::Fail(errors::New("media: MEDIA_DIR " + std::string(media_dir) +
                                      " lies at an address with other characters than letters, digits, - _ ."));
    }
    prefix += part.string() + "/";
  }
  return Library(media.string(), std::move(prefix));
}

}  // namespace media

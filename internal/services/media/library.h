#pragma once

// The pictures the author uploads: one folder of files named by their
// content (stored_name.h), served by the static files at the folder's place
// under the static root ("/media/NAME" for the default web/media).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/services/media/variants.h"
#include "lib/errors/error.h"
#include "lib/picture/picture.h"

namespace media {

// One stored variant of a picture.
struct StoredVariant {
  std::string name;
  uint64_t bytes = 0;
  std::optional<picture::Picture> picture;  // none for a file whose header cannot be read
};

// One stored picture.
struct StoredPicture {
  std::string name;
  uint64_t bytes = 0;
  int64_t modified_ns = 0;  // last change, in nanoseconds since 1970
  std::optional<picture::Size> size;  // none for a file whose header cannot be read
  std::vector<StoredVariant> variants;  // narrowest first, then AVIF, WebP, its own format
};

struct Saved {
  std::string name;
  bool added = false;  // false: the same bytes were stored already
};

class Library {
 public:
  // `folder` holds the files; `address_prefix` ("/media/") is where the
  // static files serve it.
  Library(std::string folder, std::string address_prefix)
      : folder_(std::move(folder)), address_prefix_(std::move(address_prefix)) {}

  const std::string& Folder() const { return folder_; }
  // Where the static files serve the folder: "/media/".
  const std::string& AddressPrefix() const { return address_prefix_; }
  // The address a stored name is served at: "/media/" + name.
  std::string AddressOf(std::string_view name) const;
  // The stored name an address names, when it is one of this library's.
  std::optional<std::string_view> NameAt(std::string_view address) const;

  // Stores a picture under its content's name, creating the folder when it
  // is missing; bytes already stored are found, not written again.
  errors::Result<Saved> Save(std::string_view bytes, picture::Format format) const;
  // Every stored picture with its variants, newest first (then by name). A
  // missing folder is an empty library; files of other names are not
  // pictures of it.
  errors::Result<std::vector<StoredPicture>> List() const;
  // The stored picture of that name, with its variants; none when there is none.
  errors::Result<std::optional<StoredPicture>> Find(std::string_view name) const;
  // Writes each variant whole, in their order; those stored already are kept.
  errors::Result<> SaveVariants(const std::vector<EncodedVariant>& variants) const;
  // Whether every one of these names is a stored file.
  bool HasAll(const std::vector<std::string>& names) const;
  // Removes the stored picture of that name, its variants first: false when
  // there was none.
  errors::Result<bool> Remove(std::string_view name) const;
  // The width and height of the stored picture at `address`; none when the
  // address is not this library's or its file cannot be read.
  std::optional<picture::Size> SizeAt(std::string_view address) const;

 private:
  std::string PathOf(std::string_view name) const { return folder_ + "/" + std::string(name); }

  std::string folder_;
  std::string address_prefix_;
};

// The library of MEDIA_DIR. Its pictures are served only if the folder lies
// inside `static_root` (the static files' folder), below it and not the
// folder itself, at an address of plain path segments (letters, digits,
// "-", "_", "."): the error says why a folder does not qualify. Compared
// as written (after "." and ".." are resolved) and, failing that, with
// symbolic links resolved, so both a linked media folder inside the static
// root and a static root reached through a link are found.
errors::Result<Library> OpenLibrary(std::string_view media_dir, std::string_view static_root);

}  // namespace media

#pragma once

#include <string>
#include <string_view>

#include "lib/errors/error.h"

namespace media {

// The status of the error WriteWholeFile returns when the disk is full
// (507 Insufficient Storage); its message names the folder or the file
// being written, not the temporary file.
inline constexpr int kDiskFull = 507;

// Writes `bytes` as `folder`/`name`, whole or not at all: into a temporary
// file of the same folder (".upload-" and 16 random hexadecimal digits,
// created exclusively, mode 0644), synced to the disk, then renamed to
// `name`. Any failure removes the temporary file; `name` is then untouched.
errors::Result<> WriteWholeFile(const std::string& folder, std::string_view name, std::string_view bytes);

// Whether a file name is one of WriteWholeFile's temporary files.
bool IsTemporaryName(std::string_view name);

}  // namespace media

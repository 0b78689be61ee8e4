#pragma once

#include <memory>
#include <string>

namespace http {

// The bytes of the regular file at `path` as it is now, or null when it is
// no regular file or cannot be read; `is_directory` tells a directory apart.
// Each thread keeps the small files it read and checks them against the
// file system (one stat) whenever they are asked for, so a file changed,
// replaced or removed on disk is read again or refused at once, and a hit
// neither reads nor copies the bytes.
std::shared_ptr<const std::string> ReadKeptFile(const std::string& path, bool& is_directory);

}  // namespace http

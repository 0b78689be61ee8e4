#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/http/representations.h"

namespace http {

// What ReadKeptFile found: the file's bytes, or null when it is no regular
// file or cannot be read, and the representations kept with them.
struct FileBytes {
  std::shared_ptr<const std::string> body;
  // Set for a kept file when representations were asked for; lives as long
  // as `body`.
  const Representations* representations = nullptr;
};

// Makes the representations of a file's bytes as it is kept; it may wait
// (the compression runs on a blocking thread).
using MakeRepresentations = std::function<Representations(std::string_view plain, std::time_t modified)>;

// The bytes of the regular file at `path` as it is now; `is_directory` tells
// a directory apart. Each thread keeps the small files it read and checks
// them against the file system (one stat) whenever they are asked for, so a
// file changed, replaced or removed on disk is read again or refused at
// once, and a hit neither reads nor copies the bytes. With `represent`, a
// file is kept with what it makes, made once per kept version. A file that
// changed less than two seconds before `now` is read but not kept.
FileBytes ReadKeptFile(const std::string& path, bool& is_directory, const MakeRepresentations* represent,
                       std::time_t now);

}  // namespace http

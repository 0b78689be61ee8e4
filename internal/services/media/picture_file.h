#pragma once

#include <optional>
#include <string>

#include "lib/picture/picture.h"

namespace media {

// The format and size of the picture file at `path`, read from as little of
// its start as its header needs (4 KiB, then 64 KiB, then the whole file up
// to 64 MiB: a JPEG's frame header may follow large metadata). None when
// the file cannot be read or is not a picture.
std::optional<picture::Picture> ReadPictureFile(const std::string& path);

}  // namespace media

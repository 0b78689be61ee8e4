#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "internal/interfaces/env.h"
#include "lib/picture/picture.h"

namespace media {

// The width and height of the uploaded picture an address names, read from
// its file when asked; none for any other address, and for every address
// when MEDIA_DIR is not served (see OpenLibrary). For the public pages,
// whose data is built once per page until the next change.
std::function<std::optional<picture::Size>(std::string_view address)> UploadedPictureSizes(
    const interfaces::IEnv& env);

}  // namespace media

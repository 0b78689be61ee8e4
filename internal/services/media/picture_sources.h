#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "internal/dto/article.h"
#include "internal/interfaces/env.h"

namespace media {

// The srcset values of the variants of the uploaded picture an address
// names, read from the folder when asked: only for a picture that has
// variants in AVIF, WebP and its own format; none for any other address,
// and for every address when MEDIA_DIR is not served. For the public
// pages, whose data is built once per page until the next change.
std::function<std::optional<dto::PictureSources>(std::string_view address)> UploadedPictureSources(
    const interfaces::IEnv& env);

}  // namespace media

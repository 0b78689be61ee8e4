#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <memory>

#include "internal/interfaces/env.h"
#include "internal/services/media/alt_texts.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace media {

// The alt text of the uploaded picture at an address, read when asked.
using PictureAltOf = std::function<errors::Result<std::string>(const context::Context& ctx, std::string_view address)>;

// Empty for an address that is not one of the uploaded pictures', for a
// picture without an alt text, and for every address when the alt texts'
// table is missing or MEDIA_DIR is not served: then nothing is read.
PictureAltOf UploadedPictureAlts(const interfaces::IEnv& env, std::shared_ptr<const AltTexts> alts);

}  // namespace media

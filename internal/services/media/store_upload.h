#pragma once

#include <string_view>

#include "internal/services/media/library.h"
#include "internal/services/media/variants.h"
#include "lib/errors/error.h"
#include "lib/picture/picture.h"

namespace media {

// Stores an accepted upload and its variants: the variants are made first
// (unless all are stored already), so that a picture that cannot be decoded
// (a StatusError kUndecodable) leaves nothing behind; then the upload as it
// was sent, then the variants, each whole. A full disk is a StatusError
// kDiskFull (whole_file.h).
errors::Result<Saved> StoreUpload(const Library& library, const VariantMaker& maker, std::string_view bytes,
                                  picture::Format format);

}  // namespace media

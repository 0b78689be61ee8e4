#pragma once

#include <string>

#include "lib/errors/error.h"

struct _VipsImage;

namespace imaging::detail {

// `image` (8-bit sRGB or grey, with or without alpha) as an AVIF file, by
// libavif on one thread. libvips' own AVIF saver (through libheif) asks
// libaom for an encoder of moving pictures, which takes about 20 MB more for
// a 1600 x 2400 picture; libavif asks for one of still pictures.
errors::Result<std::string> EncodeAvif(_VipsImage* image);

}  // namespace imaging::detail

#pragma once

#include <string>
#include <string_view>

namespace imaging::detail {

// The WebP file `webp` without its EXIF, XMP and ICC chunks, the extended
// header's flags for them cleared and the RIFF size set anew. libvips 8.14
// writes an EXIF chunk (the resolution at least) even when asked to strip.
// Bytes that are not a well-formed RIFF WebP come back unchanged.
std::string WithoutMetadata(std::string_view webp);

}  // namespace imaging::detail

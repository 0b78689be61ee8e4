#pragma once

// Raster pictures recognised by their leading bytes, and the width and height
// their headers give. Pure functions over bytes: nothing is decoded beyond the
// header, any input is safe to read, and a prefix of a file is enough when
// the header lies inside it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace picture {

enum class Format { Png, Jpeg, Gif, Webp, Avif };

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;

  friend bool operator==(const Size&, const Size&) = default;
};

struct Picture {
  Format format = Format::Png;
  Size size;

  friend bool operator==(const Picture&, const Picture&) = default;
};

// The format whose signature the bytes begin with: the PNG signature, JPEG's
// start-of-image and a marker, "GIF87a" or "GIF89a", a RIFF "WEBP" file, or
// an ISO media file whose "ftyp" box names the brand avif or avis. The rest
// of the header is not looked at.
std::optional<Format> Sniff(std::string_view bytes);

// The size the header of a `format` picture at the start of `bytes` gives:
// PNG's IHDR, GIF's logical screen, JPEG's first frame header (SOFn), WebP's
// VP8, VP8L or VP8X chunk, AVIF's "ispe" property of the primary item. None
// when the header is malformed, cut short by the end of `bytes`, or gives a
// side of zero.
std::optional<Size> ReadSize(Format format, std::string_view bytes);

// A picture whose signature is recognised and whose header gives its size.
std::optional<Picture> Inspect(std::string_view bytes);

// "png", "jpg", "gif", "webp", "avif": the extension of stored files.
std::string_view Extension(Format format);
// "image/png", ...
std::string_view MediaType(Format format);
// "PNG", "JPEG", "GIF", "WebP", "AVIF": for messages.
std::string_view Name(Format format);

}  // namespace picture

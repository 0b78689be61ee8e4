#pragma once

// Decoding and encoding raster pictures with libvips: the first frame of a
// picture turned upright and narrowed, and its pixels written anew in any of
// the five formats without the metadata of the original. glib and libvips
// stay out of this header.

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/errors/error.h"
#include "lib/picture/picture.h"

struct _VipsImage;

namespace imaging {

// How libvips works in this process. It keeps no results between calls
// (its operation cache is off) and each call works on one thread; callers
// bound how many calls run at once.
struct Limits {
  int threads_per_call = 1;
};

// Starts libvips for the process with `limits`; later calls change nothing
// and answer as the first did. UprightSize and DecodeUpright start it with
// the default limits when nothing did before (the other calls take an Image,
// which only they make).
errors::Result<> Start(Limits limits = {});

// Frees what libvips keeps for the calling thread (its pixel buffers): a
// thread that calls it rarely, as a pool's thread does, would hold them for
// good otherwise.
void ReleaseThreadMemory();

// Decoded pixels held in memory; moves, never copies.
class Image {
 public:
  Image() = default;
  explicit Image(_VipsImage* owned) : image_(owned) {}
  Image(Image&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();

  picture::Size Size() const;
  // Whether it has an alpha channel.
  bool HasAlpha() const;
  _VipsImage* Get() const { return image_; }

 private:
  _VipsImage* image_ = nullptr;
};

// The width and height of the picture `bytes` as shown: read from its
// header, sides swapped when its EXIF orientation turns it by 90 degrees.
errors::Result<picture::Size> UprightSize(std::string_view bytes);

// The first frame (page) of the picture `bytes`, turned upright by its EXIF
// orientation, in sRGB with 8 bits a channel (a colour profile is applied,
// then dropped), and shrunk to `max_width` when wider; never enlarged.
// A picture libvips cannot read is an error.
errors::Result<Image> DecodeUpright(std::string_view bytes, uint32_t max_width);

// `image` shrunk to `width` (not more than its own), its sides in the same
// proportion.
errors::Result<Image> Narrowed(const Image& image, uint32_t width);

// The pixels of `image` encoded as `format`, with no metadata at all: no
// EXIF, XMP or IPTC, no colour profile (the pixels are sRGB). GIF is encoded
// as one frame with a palette.
errors::Result<std::string> Encode(const Image& image, picture::Format format);

}  // namespace imaging

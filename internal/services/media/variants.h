#pragma once

// The pictures made for readers from an upload: its pixels, upright and
// without metadata, at a few widths in AVIF, WebP and the upload's own
// format, stored beside it as "HASH-960.avif" (HASH: the first 32 digits of
// the upload's stored name).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"
#include "lib/picture/picture.h"

namespace media {

// The widths pages choose from: a phone, a tablet or the article column at
// twice its pixels, a wide screen.
inline constexpr uint32_t kVariantWidths[] = {480, 960, 1600};

// The widths of the variants of a picture `width` wide as shown: those of
// kVariantWidths below it, then the largest of them or, when the picture is
// narrower, its own width. Never wider than the picture; the same for a
// picture and for its variant at the largest width.
std::vector<uint32_t> VariantWidths(uint32_t width);

// AVIF, WebP and `original` (once, when it is one of those two).
std::vector<picture::Format> VariantFormats(picture::Format original);

// "HASH-960.avif" for the stored name "HASH.jpg"; `stored_name` must be one
// (IsStoredName).
std::string VariantName(std::string_view stored_name, uint32_t width, picture::Format format);

// Whether `name` has the shape of a variant's name: 32 digits 0-9a-f, "-",
// a width of 1 to 5 digits (no leading zero), "." and an extension of the five.
bool IsVariantName(std::string_view name);

// Whether the variant `name` was made from the stored picture `stored_name`.
bool IsVariantOf(std::string_view name, std::string_view stored_name);

// One variant in memory.
struct EncodedVariant {
  std::string name;
  picture::Size size;
  picture::Format format = picture::Format::Png;
  std::string bytes;
};

// The names of the variants a picture will have, in the order they are
// written; the last one is written last, so its presence says all are there.
errors::Result<std::vector<std::string>> PlannedVariants(std::string_view stored_name, std::string_view bytes,
                                                         picture::Format format);

// Makes variants, as many at once as it was made for; the callers wait
// for a turn. Runs on blocking threads only.
class VariantMaker {
 public:
  // One at a time: a photo's decoding and its AVIF encoder take about
  // 100 MB at their peak (bench/media_upload), and uploads are rare.
  static constexpr std::ptrdiff_t kDefaultConcurrent = 1;

  explicit VariantMaker(std::ptrdiff_t concurrent = kDefaultConcurrent) : turns_(concurrent) {}

  // Decodes the picture `bytes` (stored as `stored_name`) once, narrows it
  // to each width and encodes each format from those pixels, every variant
  // in PlannedVariants' order. A picture libvips cannot decode is a
  // StatusError 422.
  errors::Result<std::vector<EncodedVariant>> Make(std::string_view stored_name, std::string_view bytes,
                                                   picture::Format format) const;

 private:
  mutable std::counting_semaphore<> turns_;
};

// The status of Make's error for a picture that cannot be decoded.
inline constexpr int kUndecodable = 422;

}  // namespace media

#pragma once

// One signature test and one header reader per format; picture.cpp puts
// them in its table.

#include <optional>
#include <string_view>

#include "lib/picture/picture.h"

namespace picture::detail {

bool IsPng(std::string_view bytes);
std::optional<Size> PngSize(std::string_view bytes);

bool IsJpeg(std::string_view bytes);
std::optional<Size> JpegSize(std::string_view bytes);

bool IsGif(std::string_view bytes);
std::optional<Size> GifSize(std::string_view bytes);

bool IsWebp(std::string_view bytes);
std::optional<Size> WebpSize(std::string_view bytes);

bool IsAvif(std::string_view bytes);
std::optional<Size> AvifSize(std::string_view bytes);

// A size only when neither side is zero.
inline std::optional<Size> NonEmpty(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  return Size{width, height};
}

}  // namespace picture::detail

#pragma once

// Boxes of the ISO base media file format (ISO/IEC 14496-12), which HEIF and
// AVIF files are made of: a 32-bit size (1: a 64-bit size follows the type;
// 0: the box runs to the end of its container), a four-character type, the
// content.

#include <cstddef>
#include <optional>
#include <string_view>

namespace picture::detail {

struct IsoBox {
  std::string_view type;
  std::string_view content;  // after the size and type
};

// The box at `at` inside `container`, moving `at` past it. None when the box
// is malformed or ends beyond the container, so a box cut short by the end
// of the bytes read is never used.
std::optional<IsoBox> NextBox(std::string_view container, std::size_t& at);

// The first box of `type` directly inside `container`.
std::optional<IsoBox> FindBox(std::string_view container, std::string_view type);

}  // namespace picture::detail

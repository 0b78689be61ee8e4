#include "lib/picture/detail/bytes.h"
#include "lib/picture/detail/formats.h"

namespace picture::detail {
namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
constexpr uint32_t kMaxSide = 0x7FFFFFFF;  // PNG's own limit

bool AllowedDepth(uint32_t color_type, uint32_t depth) {
  switch (color_type) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;  // grey
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;                 // palette
    case 2: case 4: case 6: return depth == 8 || depth == 16;                            // RGB, grey+alpha, RGBA
    default: return false;
  }
}

}  // namespace

bool IsPng(std::string_view bytes) { return bytes.starts_with(kSignature); }

// The first chunk must be IHDR, 13 bytes long, and be there whole with its CRC.
std::optional<Size> PngSize(std::string_view bytes) {
  constexpr std::size_t kIhdrEnd = 8 + 8 + 13 + 4;
  if (bytes.size() < kIhdrEnd || Be32(bytes, 8) != 13u || !HasAt(bytes, 12, "IHDR")) return std::nullopt;
  const uint32_t width = *Be32(bytes, 16);
  const uint32_t height = *Be32(bytes, 20);
  if (width > kMaxSide || height > kMaxSide) return std::nullopt;
  if (!AllowedDepth(*U8(bytes, 25), *U8(bytes, 24))) return std::nullopt;
  return NonEmpty(width, height);
}

}  // namespace picture::detail

#include "lib/picture/detail/bytes.h"
#include "lib/picture/detail/formats.h"

namespace picture::detail {
namespace {

// The first chunk's payload starts at 20: "RIFF", size, "WEBP", fourcc, size.
constexpr std::size_t kPayload = 20;

// Lossy: a 3-byte frame tag (bit 0 clear on a key frame), the start code
// 9D 01 2A, then 14-bit width and height, each with two scaling bits above.
std::optional<Size> Vp8Size(std::string_view bytes, uint32_t chunk_size) {
  if (chunk_size < 10) return std::nullopt;
  std::optional<uint32_t> tag = U8(bytes, kPayload);
  if (!tag || (*tag & 1) != 0 || !HasAt(bytes, kPayload + 3, "\x9D\x01\x2A")) return std::nullopt;
  std::optional<uint32_t> width = Le16(bytes, kPayload + 6);
  std::optional<uint32_t> height = Le16(bytes, kPayload + 8);
  if (!width || !height) return std::nullopt;
  return NonEmpty(*width & 0x3FFF, *height & 0x3FFF);
}

// Lossless: the signature byte 2F, then width - 1 and height - 1 in 14 bits
// each, an alpha bit and a 3-bit version that must be 0.
std::optional<Size> Vp8lSize(std::string_view bytes, uint32_t chunk_size) {
  if (chunk_size < 5 || U8(bytes, kPayload) != 0x2Fu) return std::nullopt;
  std::optional<uint32_t> bits = Le32(bytes, kPayload + 1);
  if (!bits || (*bits >> 29) != 0) return std::nullopt;
  return Size{(*bits & 0x3FFF) + 1, ((*bits >> 14) & 0x3FFF) + 1};
}

// Extended: flags, three reserved bytes, then canvas width - 1 and
// height - 1 in 24 bits each.
std::optional<Size> Vp8xSize(std::string_view bytes, uint32_t chunk_size) {
  if (chunk_size < 10) return std::nullopt;
  std::optional<uint32_t> width = Le24(bytes, kPayload + 4);
  std::optional<uint32_t> height = Le24(bytes, kPayload + 7);
  if (!width || !height) return std::nullopt;
  return Size{*width + 1, *height + 1};
}

}  // namespace

bool IsWebp(std::string_view bytes) { return bytes.starts_with("RIFF") && HasAt(bytes, 8, "WEBP"); }

std::optional<Size> WebpSize(std::string_view bytes) {
  if (!IsWebp(bytes)) return std::nullopt;
  std::optional<uint32_t> chunk_size = Le32(bytes, 16);
  if (!chunk_size) return std::nullopt;
  if (HasAt(bytes, 12, "VP8 ")) return Vp8Size(bytes, *chunk_size);
  if (HasAt(bytes, 12, "VP8L")) return Vp8lSize(bytes, *chunk_size);
  if (HasAt(bytes, 12, "VP8X")) return Vp8xSize(bytes, *chunk_size);
  return std::nullopt;
}

}  // namespace picture::detail

#include "lib/picture/detail/bytes.h"
#include "lib/picture/detail/formats.h"

namespace picture::detail {
namespace {

// Frame headers: SOF0-3, 5-7, 9-11, 13-15; C4 (DHT), C8 (JPG) and CC (DAC)
// share the range but are not frames.
bool IsFrameHeader(uint32_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM and RST0-7.
bool IsStandalone(uint32_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

bool IsJpeg(std::string_view bytes) { return bytes.starts_with("\xFF\xD8\xFF"); }

// Walks the segments after start-of-image up to the first frame header. A
// scan (SOS) or end of image before it, bytes between segments or a length
// below two give none.
std::optional<Size> JpegSize(std::string_view bytes) {
  if (!IsJpeg(bytes)) return std::nullopt;
  std::size_t at = 2;
  for (;;) {
    if (U8(bytes, at) != 0xFFu) return std::nullopt;
    while (U8(bytes, at) == 0xFFu) ++at;  // fill bytes
    std::optional<uint32_t> marker = U8(bytes, at++);
    if (!marker || *marker == 0x00 || *marker == 0xD8 || *marker == 0xD9 || *marker == 0xDA) return std::nullopt;
    if (IsStandalone(*marker)) continue;
    std::optional<uint32_t> length = Be16(bytes, at);
    if (!length || *length < 2) return std::nullopt;
    if (IsFrameHeader(*marker)) {
      // Length, sample precision, number of lines, samples per line.
      if (*length < 8) return std::nullopt;
      std::optional<uint32_t> height = Be16(bytes, at + 3);
      std::optional<uint32_t> width = Be16(bytes, at + 5);
      if (!height || !width) return std::nullopt;
      return NonEmpty(*width, *height);  // 0 lines: the height comes later (DNL), unknown here
    }
    at += *length;
  }
}

}  // namespace picture::detail

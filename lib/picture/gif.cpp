#include "lib/picture/detail/bytes.h"
#include "lib/picture/detail/formats.h"

namespace picture::detail {

bool IsGif(std::string_view bytes) { return bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"); }

// The logical screen descriptor follows the six signature bytes: width and
// height, then flags, background colour and aspect ratio (13 bytes in all).
std::optional<Size> GifSize(std::string_view bytes) {
  if (bytes.size() < 13) return std::nullopt;
  return NonEmpty(*Le16(bytes, 6), *Le16(bytes, 8));
}

}  // namespace picture::detail

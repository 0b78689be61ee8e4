#include "lib/imaging/detail/webp_metadata.h"

#include <cstdint>

namespace imaging::detail {
namespace {

uint32_t Little32(std::string_view bytes, std::size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

void PutLittle32(std::string& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// VP8X flags: ICC profile, EXIF, XMP.
constexpr unsigned char kMetadataFlags = 0x20 | 0x08 | 0x04;

}  // namespace

std::string WithoutMetadata(std::string_view webp) {
  if (webp.size() < 12 || webp.substr(0, 4) != "RIFF" || webp.substr(8, 4) != "WEBP") return std::string(webp);
  std::string out(webp.substr(0, 12));
  for (std::size_t at = 12; at < webp.size();) {
    if (webp.size() - at < 8) return std::string(webp);
    const std::string_view kind = webp.substr(at, 4);
    const uint64_t length = Little32(webp, at + 4);
    const uint64_t whole = 8 + length + (length & 1);
    if (whole > webp.size() - at) return std::string(webp);
    if (kind != "EXIF" && kind != "XMP " && kind != "ICCP") {
      const std::size_t start = out.size();
      out.append(webp.substr(at, whole));
      if (kind == "VP8X" && length >= 1) out[start + 8] = static_cast<char>(out[start + 8] & ~kMetadataFlags);
    }
    at += whole;
  }
  PutLittle32(out, 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

}  // namespace imaging::detail

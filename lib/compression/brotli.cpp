#include <brotli/encode.h>

#include <cstdint>

#include "lib/compression/compress.h"

namespace compression {
namespace {

constexpr int kQuality = 10;

// The smallest window that holds the whole input: a larger one finds
// nothing more and costs the encoder memory.
int WindowBits(std::size_t size) {
  int bits = BROTLI_MIN_WINDOW_BITS;
  while (bits < BROTLI_MAX_WINDOW_BITS && (std::size_t{1} << bits) - 16 < size) ++bits;
  return bits;
}

}  // namespace

std::string Brotli(std::string_view plain) {
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) return {};
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(kQuality, WindowBits(plain.size()), BROTLI_MODE_TEXT, plain.size(),
                             reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return {};
  }
  out.resize(size);
  out.shrink_to_fit();
  return out;
}

}  // namespace compression

// Picture headers: any bytes are read without a fault, and what Inspect
// finds agrees with Sniff and ReadSize.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lib/picture/picture.h"

namespace {

void Broken(const char* what) {
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto found = picture::Inspect(bytes);
  const auto sniffed = picture::Sniff(bytes);
  for (picture::Format format : {picture::Format::Png, picture::Format::Jpeg, picture::Format::Gif,
                                 picture::Format::Webp, picture::Format::Avif}) {
    const auto size_read = picture::ReadSize(format, bytes);
    if (size_read && (size_read->width == 0 || size_read->height == 0)) Broken("a side of zero");
    if (found && found->format == format && size_read != found->size) Broken("Inspect and ReadSize differ");
  }
  if (found && sniffed != found->format) Broken("Inspect and Sniff differ");
  return 0;
}

#include <vips/vips.h>

#include <memory>

#include "lib/imaging/detail/avif_encoder.h"
#include "lib/imaging/detail/failure.h"
#include "lib/imaging/detail/webp_metadata.h"
#include "lib/imaging/imaging.h"

namespace imaging {
namespace {

// Qualities chosen for photographs seen on screens.
constexpr int kJpegQuality = 82;
constexpr int kWebpQuality = 80;
constexpr int kPngCompression = 6;

struct GFree {
  void operator()(void* p) const { g_free(p); }
};

int Save(VipsImage* image, picture::Format format, void** buffer, size_t* length) {
  switch (format) {
    case picture::Format::Jpeg:
      return vips_jpegsave_buffer(image, buffer, length, "Q", kJpegQuality, "strip", TRUE, "optimize_coding", TRUE,
                                  "interlace", TRUE, nullptr);
    case picture::Format::Png:
      return vips_pngsave_buffer(image, buffer, length, "compression", kPngCompression, "strip", TRUE, nullptr);
    case picture::Format::Webp:
      return vips_webpsave_buffer(image, buffer, length, "Q", kWebpQuality, "strip", TRUE, nullptr);
    case picture::Format::Avif:
      break;  // EncodeAvif
    case picture::Format::Gif:
      return vips_gifsave_buffer(image, buffer, length, "strip", TRUE, nullptr);
  }
  return -1;
}

}  // namespace

errors::Result<std::string> Encode(const Image& image, picture::Format format) {
  VipsImage* source = image.Get();
  Image flat;
  if (format == picture::Format::Jpeg && image.HasAlpha()) {  // JPEG has no alpha: on white
    VipsArrayDouble* white = vips_array_double_newv(1, 255.0);
    VipsImage* out = nullptr;
    const int failed = vips_flatten(source, &out, "background", white, nullptr);
    vips_area_unref(VIPS_AREA(white));
    if (failed != 0) return errors::Fail(detail::VipsFailure("flatten"));
    flat = Image(out);
    source = out;
  }
  if (format == picture::Format::Avif) return detail::EncodeAvif(source);
  void* buffer = nullptr;
  size_t length = 0;
  if (Save(source, format, &buffer, &length) != 0) {
    return errors::Fail(detail::VipsFailure("encode " + std::string(picture::Name(format))));
  }
  std::unique_ptr<void, GFree> owned(buffer);
  const std::string_view encoded(static_cast<const char*>(buffer), length);
  if (format == picture::Format::Webp) return detail::WithoutMetadata(encoded);
  return std::string(encoded);
}

}  // namespace imaging

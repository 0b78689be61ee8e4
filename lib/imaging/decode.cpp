#include <vips/vips.h>

#include "lib/imaging/detail/failure.h"
#include "lib/imaging/imaging.h"

namespace imaging {
namespace detail {

errors::Error VipsFailure(std::string_view what) {
  std::string message = "imaging: " + std::string(what);
  std::string_view told = vips_error_buffer();
  while (!told.empty() && told.back() == '\n') told.remove_suffix(1);
  if (!told.empty()) message += ": " + std::string(told);
  vips_error_clear();
  return errors::New(std::move(message));
}

}  // namespace detail
namespace {

// What a picture says about itself beyond its pixels; none of it survives.
constexpr const char* kMetadata[] = {VIPS_META_EXIF_NAME, VIPS_META_XMP_NAME, VIPS_META_IPTC_NAME,
                                     VIPS_META_PHOTOSHOP_NAME, VIPS_META_ICC_NAME, VIPS_META_ORIENTATION,
                                     VIPS_META_IMAGEDESCRIPTION};

// 8 bits a channel: sRGB, or grey for one or two bands.
errors::Result<Image> EightBits(Image image) {
  if (vips_image_get_format(image.Get()) == VIPS_FORMAT_UCHAR) return image;
  const VipsInterpretation target =
      vips_image_get_bands(image.Get()) < 3 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  VipsImage* out = nullptr;
  if (vips_colourspace(image.Get(), &out, target, nullptr) != 0) return errors::Fail(detail::VipsFailure("colourspace"));
  Image converted(out);
  if (vips_image_get_format(out) == VIPS_FORMAT_UCHAR) return converted;
  VipsImage* cast = nullptr;
  if (vips_cast_uchar(out, &cast, nullptr) != 0) return errors::Fail(detail::VipsFailure("cast"));
  return Image(cast);
}

// The pixels computed into memory, without the metadata.
errors::Result<Image> InMemory(const Image& image) {
  VipsImage* memory = vips_image_copy_memory(image.Get());
  if (memory == nullptr) return errors::Fail(detail::VipsFailure("decode"));
  for (const char* name : kMetadata) vips_image_remove(memory, name);
  return Image(memory);
}

}  // namespace

errors::Result<Image> DecodeUpright(std::string_view bytes, uint32_t max_width) {
  VipsImage* out = nullptr;
  // Shrinks while it decodes where the format allows (JPEG at 1/2, 1/4,
  // 1/8), turns the picture by its orientation and brings an embedded colour
  // profile to sRGB.
  if (vips_thumbnail_buffer(const_cast<char*>(bytes.data()), bytes.size(), &out, static_cast<int>(max_width),
                            "height", VIPS_MAX_COORD, "size", VIPS_SIZE_DOWN, nullptr) != 0) {
    return errors::Fail(detail::VipsFailure("decode"));
  }
  auto eight = EightBits(Image(out));
  if (!eight) return eight;
  return InMemory(*eight);
}

errors::Result<Image> Narrowed(const Image& image, uint32_t width) {
  VipsImage* out = nullptr;
  if (vips_thumbnail_image(image.Get(), &out, static_cast<int>(width), "height", VIPS_MAX_COORD, "size",
                           VIPS_SIZE_DOWN, "no_rotate", TRUE, nullptr) != 0) {
    return errors::Fail(detail::VipsFailure("resize"));
  }
  return InMemory(Image(out));
}

}  // namespace imaging

#include <vips/vips.h>

#include <utility>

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

// The pixels computed into memory, without a word of what the picture said
// about itself. Every field goes, not only the EXIF block: a saver rebuilds
// EXIF from the decoded "exif-ifd…" fields (the GPS position among them).
// The header's own fields (width, bands, …) are not removable and stay.
errors::Result<Image> InMemory(const Image& image) {
  VipsImage* memory = vips_image_copy_memory(image.Get());
  if (memory == nullptr) return errors::Fail(detail::VipsFailure("decode"));
  Image owned(memory);
  gchar** fields = vips_image_get_fields(memory);
  for (gchar** field = fields; *field != nullptr; ++field) vips_image_remove(memory, *field);
  g_strfreev(fields);
  return owned;
}

}  // namespace

errors::Result<picture::Size> UprightSize(std::string_view bytes) {
  if (auto started = Start(); !started) return errors::Fail(started.error());
  VipsImage* header = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
  if (header == nullptr) return errors::Fail(detail::VipsFailure("read the header"));
  Image owned(header);
  picture::Size size = owned.Size();
  int orientation = 1;
  if (vips_image_get_typeof(header, VIPS_META_ORIENTATION) != 0 &&
      vips_image_get_int(header, VIPS_META_ORIENTATION, &orientation) == 0 && orientation >= 5 && orientation <= 8) {
    std::swap(size.width, size.height);
  }
  return size;
}

errors::Result<Image> DecodeUpright(std::string_view bytes, uint32_t max_width) {
  if (auto started = Start(); !started) return errors::Fail(started.error());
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

#include "lib/picture/picture.h"

#include "lib/picture/detail/formats.h"

namespace picture {
namespace {

struct FormatRow {
  Format format;
  std::string_view extension;
  std::string_view media_type;
  std::string_view name;
  bool (*signature)(std::string_view bytes);
  std::optional<Size> (*size)(std::string_view bytes);
};

constexpr FormatRow kFormats[] = {
    {Format::Png, "png", "image/png", "PNG", detail::IsPng, detail::PngSize},
    {Format::Jpeg, "jpg", "image/jpeg", "JPEG", detail::IsJpeg, detail::JpegSize},
    {Format::Gif, "gif", "image/gif", "GIF", detail::IsGif, detail::GifSize},
    {Format::Webp, "webp", "image/webp", "WebP", detail::IsWebp, detail::WebpSize},
    {Format::Avif, "avif", "image/avif", "AVIF", detail::IsAvif, detail::AvifSize},
};

const FormatRow& RowOf(Format format) {
  for (const FormatRow& row : kFormats) {
    if (row.format == format) return row;
  }
  return kFormats[0];  // every enumerator has its row
}

}  // namespace

std::optional<Format> Sniff(std::string_view bytes) {
  for (const FormatRow& row : kFormats) {
    if (row.signature(bytes)) return row.format;
  }
  return std::nullopt;
}

std::optional<Size> ReadSize(Format format, std::string_view bytes) {
  const FormatRow& row = RowOf(format);
  if (!row.signature(bytes)) return std::nullopt;
  return row.size(bytes);
}

std::optional<Picture> Inspect(std::string_view bytes) {
  std::optional<Format> format = Sniff(bytes);
  if (!format) return std::nullopt;
  std::optional<Size> size = ReadSize(*format, bytes);
  if (!size) return std::nullopt;
  return Picture{*format, *size};
}

std::string_view Extension(Format format) { return RowOf(format).extension; }
std::string_view MediaType(Format format) { return RowOf(format).media_type; }
std::string_view Name(Format format) { return RowOf(format).name; }

}  // namespace picture

#include "internal/services/media/picture_sources.h"

#include <string>

#include "internal/services/media/library.h"
#include "internal/site.h"

namespace media {
namespace {

void AddCandidate(std::string& srcset, const std::string& address, uint32_t width) {
  if (!srcset.empty()) srcset += ", ";
  srcset += address + " " + std::to_string(width) + "w";
}

std::optional<dto::PictureSources> SourcesOf(const Library& library, std::string_view address) {
  std::optional<std::string_view> name = library.NameAt(address);
  if (!name) return std::nullopt;
  errors::Result<std::optional<StoredPicture>> found = library.Find(*name);
  if (!found || !*found) return std::nullopt;
  const std::string_view extension = name->substr(name->find('.') + 1);
  dto::PictureSources sources;
  for (const StoredVariant& variant : (*found)->variants) {  // narrowest first
    if (!variant.picture) continue;
    const std::string variant_address = library.AddressOf(variant.name);
    const uint32_t width = variant.picture->size.width;
    const picture::Format format = variant.picture->format;
    if (format == picture::Format::Avif) AddCandidate(sources.Avif, variant_address, width);
    if (format == picture::Format::Webp) AddCandidate(sources.Webp, variant_address, width);
    if (picture::Extension(format) == extension) {
      AddCandidate(sources.Own, variant_address, width);
      sources.Width = width;
      sources.Height = variant.picture->size.height;
      if (width == kVariantWidths[std::size(kVariantWidths) - 1]) sources.Share = variant_address;
    }
  }
  if (sources.Avif.empty() || sources.Webp.empty() || sources.Own.empty()) return std::nullopt;
  return sources;
}

}  // namespace

std::function<std::optional<dto::PictureSources>(std::string_view address)> UploadedPictureSources(
    const interfaces::IEnv& env) {
  errors::Result<Library> library = OpenLibrary(env.GetMediaDir(), site::kStaticRoot);
  if (!library) return [](std::string_view) -> std::optional<dto::PictureSources> { return std::nullopt; };
  return [library = std::move(*library)](std::string_view address) { return SourcesOf(library, address); };
}

}  // namespace media

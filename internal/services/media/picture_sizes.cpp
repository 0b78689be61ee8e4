#include "internal/services/media/picture_sizes.h"

#include "internal/site.h"
#include "internal/services/media/library.h"

namespace media {

std::function<std::optional<picture::Size>(std::string_view address)> UploadedPictureSizes(
    const interfaces::IEnv& env) {
  errors::Result<Library> library = OpenLibrary(env.GetMediaDir(), site::kStaticRoot);
  if (!library) return [](std::string_view) -> std::optional<picture::Size> { return std::nullopt; };
  return [library = std::move(*library)](std::string_view address) { return library.SizeAt(address); };
}

}  // namespace media

#include "internal/services/media/picture_alt.h"

#include <memory>

#include "internal/interfaces/env.h"
#include "internal/services/media/alt_texts.h"
#include "internal/services/media/library.h"
#include "internal/site.h"

namespace media {

PictureAltOf UploadedPictureAlts(const interfaces::IEnv& env, std::shared_ptr<const AltTexts> alts) {
  auto none = [](const context::Context&, std::string_view) -> errors::Result<std::string> { return std::string(); };
  errors::Result<Library> library = OpenLibrary(env.GetMediaDir(), site::kStaticRoot);
  if (!library) return none;
  if (!alts->Available()) return none;
  return [library = std::move(*library), alts](const context::Context& ctx,
                                               std::string_view address) -> errors::Result<std::string> {
    std::optional<std::string_view> name = library.NameAt(address);
    if (!name) return std::string();
    return alts->Of(ctx, *name);
  };
}

}  // namespace media

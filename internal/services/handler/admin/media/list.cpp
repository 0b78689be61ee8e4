#include <memory>

#include "internal/services/handler/admin/form_page.h"
#include "internal/services/handler/admin/media/media.h"
#include "internal/services/handler/admin/media/media_page.h"
#include "internal/services/media/stored_name.h"
#include "lib/form/form.h"

namespace handler::admin {
namespace {

// The notices the address carries after an upload or a deletion; a name
// that is not a stored picture's is ignored.
MediaNotices NoticesOf(std::string_view query, const media::Library& library) {
  MediaNotices notices;
  auto values = form::ParseUrlEncoded(query);
  if (!values) return notices;
  if (auto added = form::First(*values, "added")) {
    for (std::string_view rest = *added; !rest.empty();) {
      const std::size_t comma = rest.find(',');
      std::string_view name = rest.substr(0, comma);
      if (media::IsStoredName(name)) notices.added.emplace_back(name);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  if (auto deleted = form::First(*values, "deleted"); deleted && media::IsStoredName(*deleted)) {
    notices.deleted = library.AddressOf(*deleted);
  }
  if (auto described = form::First(*values, "described"); described && media::IsStoredName(*described)) {
    notices.described = library.AddressOf(*described);
  }
  return notices;
}

}  // namespace

http::Handler MediaHandler(std::shared_ptr<const media::AltTexts> alts, media::Library library) {
  return [library = std::move(library), alts](http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      if (ctx.Get("Accept") == "application/json") {
        auto stored = library.List();
        if (!stored) return errors::Fail(stored.error());
        auto alt_texts = alts->All(ctx);
        if (!alt_texts) return errors::Fail(alt_texts.error());
        std::vector<dto::MediaPictureDTO> pictures = MediaPictures(library, *stored, {});
        AddAltTexts(pictures, *alt_texts);
        SendMediaJson(ctx, pictures);
        return {};
      }
      return RenderMediaPage(ctx, library, *alts, NoticesOf(ctx.Query(), library));
    });
  };
}

}  // namespace handler::admin

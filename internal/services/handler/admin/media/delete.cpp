#include <memory>

#include "internal/dto/page_data.h"
#include "internal/dto/view_fields.h"
#include "internal/services/change/change.h"
#include "internal/services/handler/admin/form_page.h"
#include "internal/services/handler/admin/media/media.h"
#include "internal/services/handler/admin/media/media_page.h"
#include "internal/services/media/alt_texts.h"
#include "internal/services/media/stored_name.h"
#include "lib/view/value.h"

namespace handler::admin {

http::Handler DeleteMediaHandler(change::Services change, std::shared_ptr<const media::AltTexts> alts,
                                 media::Library library) {
  return [change, library = std::move(library), alts](http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      const std::string_view name = ctx.Params("name");
      auto found = library.Find(name);
      if (!found) return errors::Fail(found.error());
      if (!*found) return errors::Fail(errors::StatusError(404, "Not Found"));

      if (ctx.GetMethod() == http::Method::Post) {
        auto removed = library.Remove(name);
        if (!removed) return errors::Fail(removed.error());
        // Pages built before, here and in the other processes, keep no size
        // for a picture that is gone.
        if (*removed) {
          if (auto forgot = alts->Set(ctx, name, ""); !forgot) return forgot;
          if (auto told = change::Announce(change, ctx); !told) return told;
        }
        return ctx.Redirect("/admin/media?deleted=" + std::string(name));
      }
      dto::PageData data;
      data.Set("section", "media")
          .Set("title", "Удаление картинки")
          .Set("picture", MediaPictures(library, {**found}, {}).front());
      return ctx.Render("admin/media_delete", data, "admin/_layout");
    });
  };
}

}  // namespace handler::admin

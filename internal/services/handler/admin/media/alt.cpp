#include <memory>
#include <variant>

#include "internal/services/change/change.h"
#include "internal/services/handler/admin/form_page.h"
#include "internal/services/handler/admin/media/media.h"
#include "internal/services/handler/admin/media/media_page.h"
#include "internal/services/media/alt_texts.h"
#include "lib/form/form.h"

namespace handler::admin {

http::Handler MediaAltHandler(change::Services change, std::shared_ptr<const media::AltTexts> alts,
                              media::Library library) {
  return [change, library = std::move(library), alts](http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      if (!alts->Available()) return errors::Fail(errors::StatusError(404, "Not Found"));
      const std::string name(ctx.Params("name"));
      auto found = library.Find(name);
      if (!found) return errors::Fail(found.error());
      if (!*found) return errors::Fail(errors::StatusError(404, "Not Found"));

      auto values = PostedValues(ctx);
      if (!values) return errors::Fail(errors::StatusError(400, "Bad Request"));
      const std::string typed(form::First(*values, "alt").value_or(""));
      auto cleaned = media::CleanAltText(typed);
      if (auto* refusal = std::get_if<media::AltRefusal>(&cleaned)) {
        MediaNotices notices;
        notices.alt_name = name;
        notices.alt_typed = typed;
        notices.alt_error = std::move(refusal->message);
        ctx.Status(400);
        return RenderMediaPage(ctx, library, *alts, notices);
      }
      const std::string& alt = std::get<std::string>(cleaned);
      // The pages that show the picture show its alt text: the cache is
      // emptied with the change, here and in the other processes.
      auto stored = change::Store(
          change, ctx,
          [&](const context::Context& tx) -> errors::Result<bool> {
            if (auto set = alts->Set(tx, name, alt); !set) return errors::Fail(set.error());
            return true;
          },
          [&](const context::Context& tx) -> errors::Result<bool> {
            auto now = alts->Of(tx, name);
            if (!now) return errors::Fail(now.error());
            return *now == alt;
          });
      if (!stored) return errors::Fail(stored.error());
      return ctx.Redirect("/admin/media?described=" + name + "#media-" + name);
    });
  };
}

}  // namespace handler::admin

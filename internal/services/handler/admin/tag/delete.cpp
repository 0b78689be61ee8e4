#include "internal/dto/page_data.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/services/handler/admin/form_page.h"
#include "internal/services/handler/admin/tag/tag.h"
#include "lib/sql/db.h"
#include "lib/view/value.h"

namespace handler::admin {

// The tag is deleted on a post whether articles carry it or not; the page
// only warns. An unknown id is an internal failure.
http::Handler DeleteTagHandler(const TagStores& stores) {
  return [stores](http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      auto id = RouteID(ctx);
      if (!id) return errors::Fail(id.error());
      const interfaces::ITagRepository& tags = stores.tags;
      auto tag = tags.GetByID(ctx, *id);
      if (!tag) return errors::Fail(tag.error());
      auto used = tags.IsUsed(ctx, *id);
      if (!used) return errors::Fail(used.error());

      if (ctx.GetMethod() == http::Method::Post) {
        auto deleted = change::Store(stores.change, ctx, [&](const context::Context& tx) -> errors::Result<bool> {
          if (auto done = tags.Delete(tx, *id); !done) return errors::Fail(done.error());
          return true;
        }, [&](const context::Context& tx) -> errors::Result<bool> {
          auto found = tags.GetByID(tx, *id);
          if (found) return false;
          if (found.error() == sql::ErrNoRows) return true;
          return errors::Fail(found.error());
        });
        if (!deleted) return errors::Fail(deleted.error());
        return ctx.Redirect("/admin/tag");
      }
      dto::PageData data;
      data.Set("tag", std::move(tag->Tag)).Set("used", *used).Set("section", "tag");
      return ctx.Render("admin/tag_delete", data, "admin/_layout");
    });
  };
}

}  // namespace handler::admin

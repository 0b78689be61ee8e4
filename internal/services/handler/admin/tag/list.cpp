#include "internal/dto/page_data.h"
#include "internal/dto/view_fields.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/mapper/tag/tag_dto.h"
#include "internal/services/handler/admin/saved_notice.h"
#include "internal/services/handler/admin/tag/tag.h"
#include "lib/http/context.h"

namespace handler::admin {

// Once after a save, also "saved" with the saved tag's id as "savedID".
http::Handler TagHandler(const interfaces::ITagRepository& tags) {
  return [&tags](http::Context& ctx) -> errors::Result<> {
    auto all = tags.GetAll(ctx);
    if (!all) return errors::Fail(all.error());
    dto::PageData data;
    data.Set("tags", mapper::ConvertTagModelsToDTO(*all)).Set("section", "tag");
    if (auto saved = TakeSaved(ctx, SavedKind::Tag)) {
      data.Set("saved", true);
      if (saved->id > 0) data.Set("savedID", saved->id);
    }
    return ctx.Render("admin/tag", data, "admin/_layout");
  };
}

}  // namespace handler::admin

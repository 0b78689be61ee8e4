#include "internal/dto/view_fields.h"
#include "internal/mapper/tag/tag_dto.h"
#include "internal/services/handler/admin/tag/tag.h"
#include "lib/http/context.h"

namespace handler::admin {

http::Handler TagHandler(const interfaces::IApp& app) {
  return [&app](http::Context& ctx) -> errors::Result<> {
    auto tags = app.GetTagRepository().GetAll(ctx);
    if (!tags) return errors::Fail(tags.error());
    dto::PageData data;
    data.Set("tags", mapper::ConvertTagModelsToDTO(*tags)).Set("section", "tag");
    return ctx.Render("admin/tag", data, "admin/_layout");
  };
}

}  // namespace handler::admin

#include "internal/interfaces/tag_repository.h"
#include "internal/services/handler/admin/tag/tag.h"
#include "internal/services/handler/admin/tag/tag_form_page.h"

namespace handler::admin {

// An unknown id is an internal failure here, not a missing page.
http::Handler EditTagHandler(const TagStores& stores) {
  return [stores](http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      auto checker = MakeFormChecker();
      if (!checker) return errors::Fail(checker.error());
      auto id = RouteID(ctx);
      if (!id) return errors::Fail(id.error());
      auto tag = stores.tags.GetByID(ctx, *id);
      if (!tag) return errors::Fail(tag.error());
      models::TagForm form{.ID = *id, .Tag = std::move(tag->Tag), .URL = std::move(tag->URL)};
      return TagFormPage(ctx, stores, *checker, std::move(form), *id, "Редактирование тега");
    });
  };
}

}  // namespace handler::admin

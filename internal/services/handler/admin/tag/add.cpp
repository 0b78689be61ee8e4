#include "internal/services/handler/admin/tag/tag.h"
#include "internal/services/handler/admin/tag/tag_form_page.h"

namespace handler::admin {

http::Handler AddTagHandler(const TagStores& stores) {
  return [stores](http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      auto checker = MakeFormChecker();
      if (!checker) return errors::Fail(checker.error());
      return TagFormPage(ctx, stores, *checker, models::TagForm{}, std::nullopt, "Добавление тега");
    });
  };
}

}  // namespace handler::admin

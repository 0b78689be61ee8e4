#include "internal/services/handler/admin/tag/tag_form_page.h"

#include "internal/dto/page_data.h"
#include "internal/mapper/tag/tag_form_mapping.h"
#include "lib/view/value.h"

namespace handler::admin {

errors::Result<> TagFormPage(http::Context& ctx, const interfaces::IApp& app, const FormChecker& checker,
                             models::TagForm form, std::optional<int64_t> stored_id, std::string_view title) {
  ErrorMap validateErrors;

  if (ctx.GetMethod() == http::Method::Post) {
    if (auto decoded = DecodePosted(ctx, form, stored_id.value_or(0)); !decoded) return errors::Fail(decoded.error());
    validateErrors = checker.Check(form);
    const auto& tags = app.GetTagRepository();
    // A failed lookup counts as no such tag.
    auto found = tags.GetByURL(ctx, form.URL);
    if (found && (!stored_id || found->ID != *stored_id)) validateErrors["TagForm.URL"] = "Тег с данным URL уже существует";

    if (validateErrors.empty()) {
      models::Tag tag = mapper::ConvertTagFormToModel(form);
      if (auto saved = stored_id ? tags.Update(ctx, tag) : tags.Add(ctx, tag); !saved) return saved;
      return FlushAndRedirect(ctx, app.GetCacheService(), "/admin/tag");
    }
  }

  dto::PageData data;
  data.Set("form", std::cref(form))
      .Set("errors", std::move(validateErrors))
      .Set("section", "tag")
      .Set("title", title);
  return ctx.Render("admin/tag_edit", data, "admin/_layout");
}

}  // namespace handler::admin

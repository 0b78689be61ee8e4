#include "internal/services/handler/admin/tag/tag_form_page.h"

#include "internal/interfaces/tag_repository.h"
#include "internal/mapper/tag/tag_form_mapping.h"
#include "internal/services/handler/admin/saved_notice.h"
#include "lib/sql/db.h"

namespace handler::admin {

errors::Result<> TagFormPage(http::Context& ctx, const interfaces::IApp& app, const FormChecker& checker,
                             models::TagForm form, std::optional<int64_t> stored_id, std::string_view title) {
  const auto& tags = app.GetTagRepository();
  FormFlow<models::TagForm> flow;
  flow.page = "admin/tag_edit";
  flow.title = title;
  flow.own_id = stored_id;
  flow.url_key = "TagForm.URL";
  flow.url_taken = "Тег с данным URL уже существует";
  flow.url_owner = [&tags](const context::Context& ctx, std::string_view url) -> errors::Result<int64_t> {
    auto found = tags.GetByURL(ctx, url);
    if (!found) return errors::Fail(found.error());
    return found->ID;
  };
  int64_t savedID = stored_id.value_or(0);
  flow.save = [&](const context::Context& tx, const models::TagForm& posted) -> errors::Result<> {
    models::Tag tag = mapper::ConvertTagFormToModel(posted);
    if (stored_id) return tags.Update(tx, tag);
    if (auto added = tags.Add(tx, tag); !added) return added;
    // The store does not hand back a new tag's id; under the lock it is the
    // one tag with this URL.
    auto found = tags.GetByURL(tx, posted.URL);
    if (!found) return errors::Fail(found.error());
    savedID = found->ID;
    return {};
  };
  flow.landed = [&](const context::Context& tx, const models::TagForm& posted) -> errors::Result<bool> {
    auto found = tags.GetByURL(tx, posted.URL);
    if (!found) return found.error() == sql::ErrNoRows ? errors::Result<bool>(false) : errors::Fail(found.error());
    if (stored_id && (found->ID != *stored_id || found->Tag != posted.Tag)) return false;
    savedID = found->ID;
    return true;
  };
  flow.saved = [&](http::Context& ctx, const models::TagForm&, const form::Values&) -> errors::Result<bool> {
    MarkSaved(ctx, SavedKind::Tag, savedID);
    if (auto sent = ctx.Redirect("/admin/tag"); !sent) return errors::Fail(sent.error());
    return true;
  };
  flow.more_data = [](dto::PageData& data) { data.Set("section", "tag"); };
  return FormPage(ctx, app, checker, flow, std::optional<models::TagForm>(std::move(form)));
}

}  // namespace handler::admin

#include "internal/services/handler/admin/tag/tag_form_page.h"

#include <functional>
#include <string>

#include "internal/interfaces/tag_repository.h"
#include "internal/mapper/tag/tag_form_mapping.h"
#include "internal/services/change/change.h"
#include "internal/services/handler/admin/saved_notice.h"
#include "lib/sql/db.h"

namespace handler::admin {
namespace {

constexpr std::string_view kURLKey = "TagForm.URL";
constexpr std::string_view kURLTaken = "Тег с данным URL уже существует";

// Whether another tag has the URL; a failed look-up counts as no.
bool URLTaken(const interfaces::ITagRepository& tags, const context::Context& ctx, std::string_view url,
              std::optional<int64_t> stored_id) {
  auto owner = tags.GetByURL(ctx, url);
  return owner && (!stored_id || owner->ID != *stored_id);
}

// Stores a valid form as one change that reads the URL again under the
// lock: gives the stored tag's id, or none when another tag has the URL.
errors::Result<std::optional<int64_t>> SaveTag(const TagStores& stores, const context::Context& ctx,
                                               const models::TagForm& form, std::optional<int64_t> stored_id) {
  const interfaces::ITagRepository& tags = stores.tags;
  int64_t saved_id = stored_id.value_or(0);
  bool taken = false;
  auto change = [&](const context::Context& tx) -> errors::Result<bool> {
    if ((taken = URLTaken(tags, tx, form.URL, stored_id))) return false;
    models::Tag tag = mapper::ConvertTagFormToModel(form);
    if (stored_id) {
      if (auto updated = tags.Update(tx, tag); !updated) return errors::Fail(updated.error());
      return true;
    }
    if (auto added = tags.Add(tx, tag); !added) return errors::Fail(added.error());
    // The store does not hand back a new tag's id; under the lock it is the
    // one tag with this URL.
    auto found = tags.GetByURL(tx, form.URL);
    if (!found) return errors::Fail(found.error());
    saved_id = found->ID;
    return true;
  };
  auto landed = [&](const context::Context& tx) -> errors::Result<bool> {
    auto found = tags.GetByURL(tx, form.URL);
    if (!found) return found.error() == sql::ErrNoRows ? errors::Result<bool>(false) : errors::Fail(found.error());
    if (stored_id && (found->ID != *stored_id || found->Tag != form.Tag)) return false;
    saved_id = found->ID;
    return true;
  };
  auto stored = change::Store(stores.change, ctx, change, landed);
  if (!stored) return errors::Fail(stored.error());
  if (taken) return std::nullopt;
  return saved_id;
}

}  // namespace

errors::Result<> TagFormPage(http::Context& ctx, const TagStores& stores, const FormChecker& checker,
                             models::TagForm form, std::optional<int64_t> stored_id, std::string_view title) {
  ErrorMap errors;
  if (ctx.GetMethod() == http::Method::Post) {
    auto posted = DecodePosted(ctx, form, stored_id.value_or(0));
    if (!posted) return errors::Fail(posted.error());
    errors = checker.Check(form);
    if (!errors.empty()) {
      if (URLTaken(stores.tags, ctx, form.URL, stored_id)) errors[std::string(kURLKey)] = kURLTaken;
    } else {
      auto saved = SaveTag(stores, ctx, form, stored_id);
      if (!saved) return errors::Fail(saved.error());
      if (*saved) {
        MarkSaved(ctx, SavedKind::Tag, **saved);
        return ctx.Redirect("/admin/tag");
      }
      errors[std::string(kURLKey)] = kURLTaken;
    }
  }
  dto::PageData data;
  data.Set("form", std::cref(form)).Set("errors", std::move(errors)).Set("title", title).Set("section", "tag");
  return ctx.Render("admin/tag_edit", data, "admin/_layout");
}

}  // namespace handler::admin

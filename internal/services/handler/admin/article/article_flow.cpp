#include "internal/services/handler/admin/article/article_flow.h"

#include <utility>

#include "internal/dto/view_fields.h"
#include "internal/interfaces/article_repository.h"

namespace handler::admin {

FormFlow<models::ArticleForm> ArticleFlow(const interfaces::IApp& app, std::string_view title,
                                          std::optional<int64_t> own_id, std::vector<int64_t>& tag_ids,
                                          ArticleExtras& extras, std::vector<dto::TagDTO>& shown_tags,
                                          bool show_apply) {
  FormFlow<models::ArticleForm> flow;
  flow.page = "admin/article_edit";
  flow.title = title;
  flow.own_id = own_id;
  flow.url_key = "ArticleForm.URL";
  flow.url_taken = kArticleURLTaken;
  flow.url_owner = [&app](const context::Context& ctx, std::string_view url) -> errors::Result<int64_t> {
    auto found = app.GetArticleRepository().GetByURL(ctx, url);
    if (!found) return errors::Fail(found.error());
    return found->ID;
  };
  flow.read_posted = [&app, &tag_ids, &extras](models::ArticleForm& form, const form::Values& posted,
                                               ErrorMap& errors) -> errors::Result<> {
    auto ids = ParseTagIDs(form.Tags);
    if (!ids) return errors::Fail(ids.error());
    tag_ids = std::move(*ids);
    for (int64_t id : tag_ids) form.ActiveTags[id] = true;
    extras = ReadArticleExtras(app, posted);
    CheckArticleExtras(extras, form, errors);
    extras.tag_warnings = TagWarnings(form, extras);
    return {};
  };
  flow.more_data = [&app, &extras, &shown_tags, show_apply](dto::PageData& data) {
    data.Set("tags", std::move(shown_tags)).Set("section", "article").Set("show_apply", show_apply);
    ShowArticleExtras(app, extras, data);
  };
  return flow;
}

}  // namespace handler::admin

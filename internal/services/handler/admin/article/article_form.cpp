#include "internal/services/handler/admin/article/article_form.h"

#include <functional>
#include <string>
#include <utility>

#include "internal/dto/view_fields.h"
#include "internal/mapper/tag/tag_dto.h"
#include "internal/services/article_edit/form_view.h"

namespace handler::admin {

errors::Result<std::optional<int64_t>> CheckAndSave(const http::Context& ctx, const article_edit::ArticleEditor& editor,
                                                    const FormChecker& checker,
                                                    const article_edit::ArticleDraft& draft, ErrorMap& errors) {
  const auto failed = editor.Check(checker.validator, draft);
  auto refused = editor.Refusals(ctx, checker.validator, checker.translator, draft);
  if (!failed.empty() || !refused.empty()) {
    errors = helpers::FormatValidateErrors(failed, checker.translator);
    errors.merge(refused);
    if (editor.URLTaken(ctx, draft)) errors[std::string(article_edit::kURLKey)] = article_edit::kURLTaken;
    return std::nullopt;
  }
  auto saved = editor.Save(ctx, draft);
  if (!saved) return errors::Fail(saved.error());
  if (!saved->url_taken && saved->refused.empty()) return saved->id;
  errors.merge(saved->refused);
  if (saved->url_taken) errors[std::string(article_edit::kURLKey)] = article_edit::kURLTaken;
  return std::nullopt;
}

errors::Result<> ShowArticleForm(http::Context& ctx, const article_edit::ArticleEditor& editor,
                                 const article_edit::ArticleDraft* draft, const std::vector<models::Tag>& tags,
                                 ArticleFormPage page) {
  const article_edit::ArticleDraft none;
  const article_edit::ArticleDraft& shown = draft ? *draft : none;
  dto::PageData data;
  if (draft) data.Set("form", std::cref(draft->form));
  data.Set("errors", std::move(page.errors)).Set("title", page.title);
  if (page.saved) data.Set("saved", true);
  data.Set("tags", mapper::ConvertTagModelsToDTO(tags))
      .Set("section", "article")
      .Set("show_apply", page.show_apply)
      .Set("markdownAvailable", editor.Tables().sources)
      .Set("markdown", shown.markdown)
      .Set("scheduleAvailable", editor.Tables().schedules)
      .Set("scheduled", shown.scheduled)
      .Set("publishClock", shown.clock.empty() ? std::string("09:00") : shown.clock)
      .Set("tagWarnings", draft ? editor.TagWarnings(*draft) : std::vector<std::string>{});
  article_edit::SetPublishView(data, editor, shown);
  return ctx.Render("admin/article_edit", data, "admin/_layout");
}

}  // namespace handler::admin

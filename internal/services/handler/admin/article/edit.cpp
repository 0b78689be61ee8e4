#include <unordered_set>

#include "internal/dto/view_fields.h"
#include "internal/mapper/article/article_form_mapping.h"
#include "internal/mapper/tag/tag_dto.h"
#include "internal/services/handler/admin/article/article.h"
#include "internal/services/handler/admin/article/posted_article.h"
#include "internal/services/handler/cached_page.h"
#include "lib/sql/db.h"

namespace handler::admin {
namespace {

// "save" (also when absent or empty) goes back to the list; anything else
// stays on the page. Read from the query string first, then from the body.
bool SavesAndLeaves(const http::Context& ctx, const form::Values& body) {
  std::string_view action;
  if (auto query = form::ParseUrlEncoded(ctx.Query())) action = form::First(*query, "action").value_or("");
  if (action.empty()) action = form::First(body, "action").value_or("");
  return action.empty() || action == "save";
}

struct TagChanges {
  std::vector<int64_t> add;     // posted, not linked yet: in posted order
  std::vector<int64_t> remove;  // linked, not posted any more: in stored order
};

TagChanges Differences(const std::vector<models::Tag>& old_tags, const std::vector<int64_t>& posted,
                       const std::map<int64_t, bool>& active) {
  TagChanges changes;
  std::unordered_set<int64_t> linked;
  for (const models::Tag& tag : old_tags) {
    linked.insert(tag.ID);
    if (!active.contains(tag.ID)) changes.remove.push_back(tag.ID);
  }
  for (int64_t id : posted) {
    if (!linked.contains(id)) changes.add.push_back(id);
  }
  return changes;
}

}  // namespace

http::Handler EditArticleHandler(const interfaces::IApp& app) {
  return [&app](http::Context& ctx) -> errors::Result<> {
    auto checker = MakeFormChecker();
    if (!checker) return errors::Fail(checker.error());
    ErrorMap validateErrors;

    auto id = RouteID(ctx);
    if (!id) return errors::Fail(id.error());
    const auto& articles = app.GetArticleRepository();
    auto article = articles.GetByID(ctx, *id);
    if (!article) return errors::Fail(article.error() == sql::ErrNoRows ? NotFound() : article.error());
    auto oldTags = app.GetTagRepository().GetByArticleID(ctx, *id);
    if (!oldTags) return errors::Fail(oldTags.error());
    auto tags = app.GetTagRepository().GetAll(ctx);
    if (!tags) return errors::Fail(tags.error());
    auto shownTags = mapper::ConvertTagModelsToDTO(*tags);

    std::optional<models::ArticleForm> form;
    if (ctx.GetMethod() == http::Method::Get) {
      auto stored = mapper::ConvertArticleModelToForm(std::move(*article), *oldTags);
      if (!stored) return errors::Fail(stored.error());
      form = std::move(*stored);
    } else if (ctx.GetMethod() == http::Method::Post) {
      form.emplace();
      auto posted = ReadPostedArticle(ctx, articles, *checker, *form, *id);
      if (!posted) return errors::Fail(posted.error());
      validateErrors = std::move(posted->errors);

      if (validateErrors.empty()) {
        if (auto updated = articles.Update(ctx, mapper::ConvertArticleFormToModel(*form)); !updated) return updated;
        TagChanges changes = Differences(*oldTags, posted->tagIDs, form->ActiveTags);
        const auto& links = app.GetArticleTagRepository();
        if (!changes.add.empty()) {
          if (auto added = links.Add(ctx, *id, changes.add); !added) return added;
        }
        if (!changes.remove.empty()) {
          if (auto removed = links.Delete(ctx, *id, changes.remove); !removed) return removed;
        }
        app.GetCacheService().FlushAll();
        if (SavesAndLeaves(ctx, posted->values)) return ctx.Redirect("/admin");
      }
    }

    dto::PageData data;
    if (form) data.Set("form", std::cref(*form));
    data.Set("errors", std::move(validateErrors))
        .Set("tags", std::move(shownTags))
        .Set("show_apply", true)
        .Set("section", "article")
        .Set("title", "Редактирование статьи");
    return ctx.Render("admin/article_edit", data, "admin/_layout");
  };
}

}  // namespace handler::admin

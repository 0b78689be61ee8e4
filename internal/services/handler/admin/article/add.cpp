#include "internal/dto/view_fields.h"
#include "internal/mapper/article/article_form_mapping.h"
#include "internal/mapper/tag/tag_dto.h"
#include "internal/services/handler/admin/article/article.h"
#include "internal/services/handler/admin/article/posted_article.h"

namespace handler::admin {

http::Handler AddArticleHandler(const interfaces::IApp& app) {
  return [&app](http::Context& ctx) -> errors::Result<> {
    auto checker = MakeFormChecker();
    if (!checker) return errors::Fail(checker.error());
    ErrorMap validateErrors;
    models::ArticleForm form;

    auto tags = app.GetTagRepository().GetAll(ctx);
    if (!tags) return errors::Fail(tags.error());
    auto shownTags = mapper::ConvertTagModelsToDTO(*tags);

    if (ctx.GetMethod() == http::Method::Post) {
      auto posted = ReadPostedArticle(ctx, app.GetArticleRepository(), *checker, form, std::nullopt);
      if (!posted) return errors::Fail(posted.error());
      validateErrors = std::move(posted->errors);

      if (validateErrors.empty()) {
        auto id = app.GetArticleRepository().Add(ctx, mapper::ConvertArticleFormToModel(form));
        if (!id) return errors::Fail(id.error());
        if (!posted->tagIDs.empty()) {
          if (auto linked = app.GetArticleTagRepository().Add(ctx, *id, posted->tagIDs); !linked) return linked;
        }
        return FlushAndRedirect(ctx, app.GetCacheService(), "/admin");
      }
    }

    dto::PageData data;
    data.Set("form", std::cref(form))
        .Set("errors", std::move(validateErrors))
        .Set("tags", std::move(shownTags))
        .Set("section", "article")
        .Set("title", "Добавление статьи")
        .Set("show_apply", false);
    return ctx.Render("admin/article_edit", data, "admin/_layout");
  };
}

}  // namespace handler::admin

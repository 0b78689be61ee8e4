#include "internal/dto/view_fields.h"
#include "internal/mapper/article/article_dto.h"
#include "internal/services/handler/admin/article/article.h"
#include "lib/http/context.h"

namespace handler::admin {

http::Handler ArticleHandler(const interfaces::IApp& app) {
  return [&app](http::Context& ctx) -> errors::Result<> {
    auto articles = app.GetArticleRepository().GetAll(ctx);
    if (!articles) return errors::Fail(articles.error());
    auto shown = mapper::ConvertArticleModelsToDTO(*articles);
    if (!shown) return errors::Fail(shown.error());
    dto::PageData data;
    data.Set("articles", std::move(*shown)).Set("section", "article");
    return ctx.Render("admin/article", data, "admin/_layout");
  };
}

}  // namespace handler::admin

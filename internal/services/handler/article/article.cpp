#include "internal/services/handler/article/article.h"

#include <algorithm>
#include <memory>
#include <span>

#include "internal/dto/view_fields.h"
#include "internal/helpers/address/address.h"
#include "internal/helpers/highlight/memo.h"
#include "internal/helpers/html/tag_balance.h"
#include "internal/mapper/article/article_dto.h"
#include "internal/mapper/tag/tag_dto.h"
#include "internal/site.h"
#include "internal/services/handler/cached_page.h"
#include "internal/services/handler/heading.h"
#include "internal/services/media/picture_sizes.h"
#include "lib/sql/db.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/interfaces/env.h"
#include "internal/interfaces/article_repository.h"

namespace handler {

namespace {
constexpr size_t kSidebarArticles = 3;
}

http::Handler ArticleHandler(const interfaces::IApp& app) {
  // Outlives page cache flushes: an article not edited since is not
  // highlighted again when its page is built anew.
  auto highlight = std::make_shared<helpers::HighlightMemo>();
  mapper::PictureSizeOf picture_sizes = media::UploadedPictureSizes(app.GetEnvService());
  return [&app, highlight, picture_sizes](http::Context& ctx) -> errors::Result<> {
    std::string_view param = ctx.Params("article");
    PageKey key("article", param);
    return RenderCached(ctx, app, key, "article", [&]() -> errors::Result<cache::NewPage> {
      const auto& articles = app.GetArticleRepository();
      auto article = articles.GetByURL(ctx, param);
      if (!article) return errors::Fail(article.error() == sql::ErrNoRows ? NotFound() : article.error());
      if (!article->IsActive) return errors::Fail(NotFound());  // unpublished reads as missing
      auto shown = mapper::ConvertArticleModelToDTO(*article);
      if (!shown) return errors::Fail(shown.error());
      // Highlighted as the page enters the cache, not per request; what the
      // text leaves open is closed at its end, so it cannot take the
      // sidebar and the footer in.
      shown->Text = helpers::CloseOpenTags(highlight->Highlight(shown->Text));
      mapper::AddImageSizes(*shown, picture_sizes);

      auto tags = app.GetTagRepository().GetAllUsed(ctx);
      if (!tags) return errors::Fail(tags.error());
      auto sidebar_tags = mapper::ConvertTagModelsToDTO(*tags);

      auto previews = articles.GetAllPreview(ctx);
      if (!previews) return errors::Fail(previews.error());
      // Only the newest three are shown, so only they are converted.
      std::span<const models::ArticlePreview> newest(*previews);
      auto sidebar_articles =
          mapper::ConvertArticlePreviewModelsToDTO(newest.first(std::min(newest.size(), kSidebarArticles)));
      if (!sidebar_articles) return errors::Fail(sidebar_articles.error());
      mapper::AddImageSizes(*sidebar_articles, picture_sizes);

      // Built from the stored rows alone, never from the parameter, so every
      // spelling that finds this article shares one copy.
      const std::string& site = app.GetEnvService().GetSiteURL();
      cache::NewPage data("article" + article->URL);
      if (!shown->Image.empty()) data.Set("imageURL", helpers::AbsoluteAddress(site, shown->Image));
      data.Set("title", shown->Title)
          .Set("siteURL", site)
          .Set("canonicalURL", helpers::ArticleAddress(site, article->URL));
      data.Set("headTitle", site::kHeadTitle)
          .Set("headDescription", shown->MetaDescription)
          .Set("headKeywords", shown->MetaKeywords)
          .Set("pageTitle", HeadingAfterBreak("Статья", shown->Title))
          .Set("article", std::move(*shown))
          .Set("sidebarArticles", std::move(*sidebar_articles))
          .Set("sidebarTags", std::move(sidebar_tags));
      return data;
    });
  };
}

}  // namespace handler

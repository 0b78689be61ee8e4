#include "internal/services/handler/tag/tag.h"

#include "internal/dto/view_fields.h"
#include "internal/helpers/address/address.h"
#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/mapper/article/article_dto.h"
#include "internal/site.h"
#include "internal/services/handler/cached_page.h"
#include "internal/services/handler/card_details.h"
#include "internal/services/handler/public_pages.h"
#include "internal/services/handler/heading.h"
#include "lib/sql/db.h"

namespace handler {

http::Handler TagHandler(const PublicPages& pages, const PageCache& cache) {
  return [pages, cache](http::Context& ctx) -> errors::Result<> {
    std::string_view param = ctx.Params("tag");
    PageKey key("tag", param);
    return RenderCached(ctx, cache, key, "tag", [&]() -> errors::Result<cache::NewPage> {
      auto tag = pages.tags.GetByURL(ctx, param);
      if (!tag) return errors::Fail(tag.error() == sql::ErrNoRows ? NotFound() : tag.error());
      auto previews = pages.articles.GetPreviewByTagID(ctx, tag->ID);
      if (!previews) return errors::Fail(previews.error());
      auto articles = mapper::ConvertArticlePreviewModelsToDTO(*previews);
      if (!articles) return errors::Fail(articles.error());
      mapper::AddImageSizes(*articles, pages.picture_sizes);
      mapper::AddImageSources(*articles, pages.picture_sources);
      if (auto details = AddCardDetails(ctx, pages.articles, pages.tags, *articles); !details) return errors::Fail(details.error());
      // Built from the stored tag alone, never from the parameter, so every
      // spelling that finds this tag shares one copy.
      const std::string& site = pages.site_url;
      cache::NewPage data("tag" + tag->URL);
      data.Set("headTitle", site::kHeadTitle)
          .Set("headDescription", "статьи с тегом " + tag->Tag)
          .Set("headKeywords", "программирование, статьи, блог, " + tag->Tag)
          .Set("pageTitle", HeadingAfterBreak("Тег", tag->Tag))
          .Set("articles", std::move(*articles))
          .Set("title", tag->Tag)
          .Set("siteURL", site)
          .Set("canonicalURL", helpers::TagAddress(site, tag->URL))
          .Set("tagFeedURL", helpers::TagFeedAddress(site, tag->URL));
      return data;
    });
  };
}

}  // namespace handler

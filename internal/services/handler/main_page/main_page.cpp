#include "internal/services/handler/main_page/main_page.h"

#include "internal/dto/view_fields.h"
#include "internal/helpers/address/address.h"
#include "internal/interfaces/article_repository.h"
#include "internal/mapper/article/article_dto.h"
#include "internal/site.h"
#include "internal/services/handler/cached_page.h"
#include "internal/services/handler/card_details.h"
#include "internal/services/handler/public_pages.h"

namespace handler {

namespace {
constexpr std::string_view kKey = "all-preview-articles";
}

http::Handler MainPageHandler(const PublicPages& pages, const PageCache& cache) {
  return [pages, cache](http::Context& ctx) -> errors::Result<> {
    return RenderCached(ctx, cache, PageKey(kKey, {}), "index",
                        [&]() -> errors::Result<cache::NewPage> {
                          auto previews = pages.articles.GetAllPreview(ctx);
                          if (!previews) return errors::Fail(previews.error());
                          auto articles = mapper::ConvertArticlePreviewModelsToDTO(*previews);
                          if (!articles) return errors::Fail(articles.error());
                          mapper::AddImageSizes(*articles, pages.picture_sizes);
                          mapper::AddImageSources(*articles, pages.picture_sources);
                          if (auto details = AddCardDetails(ctx, pages.articles, pages.tags, *articles); !details)
                            return errors::Fail(details.error());
                          const std::string& site = pages.site_url;
                          cache::NewPage data{std::string(kKey)};
                          data.Set("headTitle", site::kHeadTitle)
                              .Set("headDescription", "список статей")
                              .Set("headKeywords",
                                   "Тарвилин, программист, PHP, Go, Golang, программирование, статьи, блог")
                              .Set("pageTitle", "Список статей")
                              .Set("articles", std::move(*articles))
                              .Set("siteURL", site)
                              .Set("canonicalURL", helpers::MainPageAddress(site));
                          return data;
                        });
  };
}

}  // namespace handler

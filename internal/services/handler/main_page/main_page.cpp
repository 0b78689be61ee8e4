#include "internal/services/handler/main_page/main_page.h"

#include "internal/dto/view_fields.h"
#include "internal/helpers/address/address.h"
#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/env.h"
#include "internal/mapper/article/article_dto.h"
#include "internal/site.h"
#include "internal/services/handler/cached_page.h"
#include "internal/services/handler/card_details.h"
#include "internal/services/media/picture_sizes.h"
#include "internal/services/media/picture_sources.h"

namespace handler {

namespace {
constexpr std::string_view kKey = "all-preview-articles";
}

http::Handler MainPageHandler(const interfaces::IApp& app) {
  mapper::PictureSizeOf picture_sizes = media::UploadedPictureSizes(app.GetEnvService());
  mapper::PictureSourcesOf picture_sources = media::UploadedPictureSources(app.GetEnvService());
  return [&app, picture_sizes, picture_sources](http::Context& ctx) -> errors::Result<> {
    return RenderCached(ctx, app, PageKey(kKey, {}), "index",
                        [&]() -> errors::Result<cache::NewPage> {
                          auto previews = app.GetArticleRepository().GetAllPreview(ctx);
                          if (!previews) return errors::Fail(previews.error());
                          auto articles = mapper::ConvertArticlePreviewModelsToDTO(*previews);
                          if (!articles) return errors::Fail(articles.error());
                          mapper::AddImageSizes(*articles, picture_sizes);
                          mapper::AddImageSources(*articles, picture_sources);
                          if (auto details = AddCardDetails(ctx, app, *articles); !details)
                            return errors::Fail(details.error());
                          const std::string& site = app.GetEnvService().GetSiteURL();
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

#include "internal/services/handler/sitemap/sitemap.h"

#include <string>

#include "internal/dto/view_fields.h"
#include "internal/mapper/sitemap/sitemap_urls.h"
#include "internal/services/handler/cached_page.h"
#include "internal/interfaces/env.h"
#include "internal/interfaces/article_repository.h"

namespace handler {
namespace {
constexpr std::string_view kKey = "sitemap";
constexpr std::string_view kXml = "application/xml; charset=utf-8";
}  // namespace

http::Handler SitemapHandler(const interfaces::IApp& app, std::shared_ptr<const XmlDocuments> documents) {
  return [&app, documents](http::Context& ctx) -> errors::Result<> {
    return ServeCached(
        ctx, app, PageKey(kKey, {}),
        [&]() -> errors::Result<cache::NewPage> {
          auto pages = app.GetArticleRepository().GetPublishedPages(ctx);
          if (!pages) return errors::Fail(pages.error());
          auto urls = mapper::ConvertPublishedPagesToSitemap(*pages, app.GetEnvService().GetSiteURL());
          if (!urls) return errors::Fail(urls.error());
          cache::NewPage data{std::string(kKey)};
          data.Set("urls", std::move(*urls));
          return data;
        },
        [&](const dto::PageData& data) { return documents->Render(ctx, "sitemap", data, kXml); });
  };
}

http::Handler RobotsHandler(const interfaces::IApp& app) {
  std::string text = "User-agent: *\nDisallow: /admin\n\nSitemap: " + app.GetEnvService().GetSiteURL() + "/sitemap.xml\n";
  return [text = std::move(text)](http::Context& ctx) -> errors::Result<> {
    ctx.GetResponse().body.assign(text);  // into the connection's buffer: no allocation
    return {};
  };
}

}  // namespace handler

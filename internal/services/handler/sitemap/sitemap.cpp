#include "internal/services/handler/sitemap/sitemap.h"

#include <string>

#include "internal/dto/view_fields.h"
#include "internal/mapper/sitemap/sitemap_urls.h"
#include "internal/services/handler/cached_page.h"
#include "internal/services/handler/public_pages.h"
#include "internal/interfaces/article_repository.h"

namespace handler {
namespace {
constexpr std::string_view kKey = "sitemap";
constexpr std::string_view kXml = "application/xml; charset=utf-8";
}  // namespace

http::Handler SitemapHandler(const PublicPages& pages, const PageCache& cache,
                             std::shared_ptr<const XmlDocuments> documents) {
  return [&articles = pages.articles, site = pages.site_url, cache, documents](http::Context& ctx) -> errors::Result<> {
    return ServeCached(
        ctx, cache, PageKey(kKey, {}),
        [&]() -> errors::Result<cache::NewPage> {
          auto published = articles.GetPublishedPages(ctx);
          if (!published) return errors::Fail(published.error());
          auto urls = mapper::ConvertPublishedPagesToSitemap(*published, site);
          if (!urls) return errors::Fail(urls.error());
          cache::NewPage data{std::string(kKey)};
          data.Set("urls", std::move(*urls));
          return data;
        },
        [&](const dto::PageData& data) { return documents->Render(ctx, "sitemap", data, kXml); });
  };
}

http::Handler RobotsHandler(std::string_view site_url) {
  std::string text = "User-agent: *\nDisallow: /admin\n\nSitemap: " + std::string(site_url) + "/sitemap.xml\n";
  return [text = std::move(text)](http::Context& ctx) -> errors::Result<> {
    ctx.GetResponse().body.assign(text);  // into the connection's buffer: no allocation
    return {};
  };
}

}  // namespace handler

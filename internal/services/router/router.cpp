#include "internal/services/router/router.h"

#include <optional>

#include "internal/helpers/datetime/blog_zone.h"
#include "internal/interfaces/env.h"
#include "internal/services/article_edit/article_editor.h"
#include "internal/services/change/change.h"
#include "internal/site.h"
#include "internal/services/handler/admin/article/article.h"
#include "internal/services/handler/admin/media/media.h"
#include "internal/services/handler/admin/tag/tag.h"
#include "internal/services/handler/article/article.h"
#include "internal/services/handler/cached_page.h"
#include "internal/services/handler/fediverse/article_object.h"
#include "internal/services/handler/fediverse/routes.h"
#include "internal/services/handler/feed/feed.h"
#include "internal/services/handler/main_page/main_page.h"
#include "internal/services/handler/public_pages.h"
#include "internal/services/handler/search/search.h"
#include "internal/services/handler/search/suggest.h"
#include "internal/services/handler/sitemap/sitemap.h"
#include "internal/services/handler/tag/tag.h"
#include "internal/services/handler/xml_documents.h"
#include "internal/services/login_guard/login_guard.h"
#include "internal/services/media/picture_sizes.h"
#include "internal/services/media/picture_sources.h"
#include "internal/services/telemetry/scrape.h"
#include "lib/http/basic_auth.h"
#include "lib/http/context.h"
#include "lib/http/private_pages.h"
#include "lib/http/same_origin.h"
#include "lib/http/server.h"
#include "lib/log/log.h"
#include "lib/metrics/chart_script.h"
#include "lib/metrics/page.h"

namespace router {
namespace {

constexpr const char* kCrossSiteRefused = "Запрос с другого сайта отклонён";

// Registered for every method; answers an empty 200 and changes nothing.
errors::Result<> NoArticleDelete(http::Context&) { return {}; }

// The dashboard is the administration's page admin/metrics; its script polls
// the same address for the numbers.
metrics::PageSettings MetricsDashboard(const interfaces::IApp& app) {
  metrics::PageSettings settings{.page = "admin/metrics", .layout = "admin/_layout"};
  settings.data.Set("section", "metrics");
  settings.scrape = telemetry::Scrape({.server = app.GetServer(),
                                       .cache = app.GetCacheService(),
                                       .db = app.GetDBService(),
                                       .mailer = app.GetMailerService(),
                                       .search = app.GetSearchService()});
  return settings;
}

handler::PublicPages PublicPagesOf(const interfaces::IApp& app, std::shared_ptr<const media::AltTexts> alts) {
  const interfaces::IEnv& env = app.GetEnvService();
  return {.articles = app.GetArticleRepository(),
          .tags = app.GetTagRepository(),
          .site_url = env.GetSiteURL(),
          .picture_sizes = media::UploadedPictureSizes(env),
          .picture_sources = media::UploadedPictureSources(env),
          .picture_alt = media::UploadedPictureAlts(env, std::move(alts))};
}

change::Services ChangeServicesOf(const interfaces::IApp& app) {
  return {.db = app.GetDBService(), .cache_sync = app.GetCacheSync(), .cache = app.GetCacheService()};
}

article_edit::ArticleStores ArticleStoresOf(const interfaces::IApp& app) {
  return {.change = ChangeServicesOf(app),
          .articles = app.GetArticleRepository(),
          .tags = app.GetTagRepository(),
          .links = app.GetArticleTagRepository(),
          .sources = app.GetArticleSourceRepository(),
          .schedules = app.GetArticleScheduleRepository(),
          .clock = app.GetClock(),
          .zone = helpers::BlogZone(app.GetEnvService())};
}

// Uploads are the author's files, kept as sent: a browser takes them for
// the type their name gives, never for what their bytes look like.
errors::Result<> NoSniff(http::Context& ctx) {
  ctx.Set("X-Content-Type-Options", "nosniff");
  errors::Result<> result = ctx.Next();
  ctx.Set("X-Content-Type-Options", "nosniff");  // the static files start their answer afresh
  return result;
}

}  // namespace

void ApplyRoutes(const interfaces::IApp& app) {
  http::Server& server = app.GetServer();
  const interfaces::IEnv& env = app.GetEnvService();
  // Asked once whether their table is there, for the pages and the media page.
  const auto alts = std::make_shared<const media::AltTexts>(app.GetDBService());
  const handler::PublicPages pages = PublicPagesOf(app, alts);
  const handler::PageCache cache{.cache = app.GetCacheService(),
                                 .clock = app.GetClock(),
                                 .http_caching = env.IsHttpCachingEnabled(),
                                 .later_compression = app.GetLaterCompression()};
  const std::optional<handler::fediverse::AccountServices> fediverse = handler::fediverse::AccountServicesOf(app);
  server.Get("/", handler::MainPageHandler(pages, cache));
  server.Get("/tag/:tag", handler::TagHandler(pages, cache));
  server.Get("/article/:article",
             handler::fediverse::ArticleOrObjectHandler(fediverse ? &*fediverse : nullptr,
                                                        handler::ArticleHandler(pages, cache)));
  server.Get("/search", handler::SearchHandler(app.GetSearchService(), app.GetClock(), env.GetSiteURL()));
  server.Get("/search/suggest", handler::SuggestHandler(app.GetSearchService()));
  std::shared_ptr<const handler::XmlDocuments> documents = handler::XmlDocuments::Load();
  server.Get("/feed.xml", handler::FeedHandler(pages, cache, documents));
  server.Get("/tag/:tag/feed.xml", handler::TagFeedHandler(pages, cache, documents));
  server.Get("/sitemap.xml", handler::SitemapHandler(pages, cache, documents));
  server.Get("/robots.txt", handler::RobotsHandler(env.GetSiteURL()));
  handler::fediverse::ApplyRoutes(app);

  if (auto library = media::OpenLibrary(env.GetMediaDir(), site::kStaticRoot)) {
    server.MakeGroup(library->AddressPrefix(), NoSniff);
  }
  const std::string& user = env.GetAdminUser();
  const std::string& password = env.GetAdminPassword();
  if (user.empty() || password.empty()) return;

  // First, so that the password's refusal carries them too.
  server.MakeGroup("/admin", http::PrivatePages());
  http::Server::Group admin = server.MakeGroup(
      "/admin", login_guard::Guard({.auth = {.users = {{user, password}}, .realm = "Restricted"},
                                    .failures_per_minute = env.GetLoginFailuresPerMinute(),
                                    .trusted_proxies = env.GetTrustedProxies(),
                                    .clock = app.GetClock()}));
  // Behind the password: changes only from the blog's own pages.
  server.MakeGroup("/admin", http::SameOrigin(kCrossSiteRefused));
  admin.Get("/metrics", metrics::MetricsPage(MetricsDashboard(app)));
  admin.Get("/metrics/chart.js", metrics::ChartScript());
  admin.Get("/", handler::admin::ArticleHandler(app.GetArticleRepository(), app.GetTagRepository(),
                                                app.GetArticleScheduleRepository(), app.GetClock(),
                                                helpers::BlogZone(env)));
  const article_edit::ArticleStores articles = ArticleStoresOf(app);
  admin.All("/article/add", handler::admin::AddArticleHandler(articles));
  admin.All("/article/edit/:id<int>", handler::admin::EditArticleHandler(articles));
  admin.All("/article/preview/:id<int>", handler::admin::PreviewArticleHandler(pages, articles, app.GetClock()));
  admin.All("/article/delete/:id<int>", NoArticleDelete);
  const handler::admin::TagStores tags{.tags = app.GetTagRepository(), .change = ChangeServicesOf(app)};
  admin.Get("/tag", handler::admin::TagHandler(tags.tags));
  admin.All("/tag/add", handler::admin::AddTagHandler(tags));
  admin.All("/tag/edit/:id<int>", handler::admin::EditTagHandler(tags));
  admin.All("/tag/delete/:id<int>", handler::admin::DeleteTagHandler(tags));
  // Uploaded pictures, when MEDIA_DIR is a folder the static files serve.
  if (auto library = media::OpenLibrary(env.GetMediaDir(), site::kStaticRoot)) {
    admin.Get("/media", handler::admin::MediaHandler(alts, *library));
    admin.Add(http::Bit(http::Method::Post), "/media",
              handler::admin::UploadMediaHandler(ChangeServicesOf(app), alts, *library,
                                                 std::make_shared<const media::VariantMaker>()));
    admin.All("/media/delete/:name", handler::admin::DeleteMediaHandler(ChangeServicesOf(app), alts, *library));
    admin.Add(http::Bit(http::Method::Post), "/media/alt/:name",
              handler::admin::MediaAltHandler(ChangeServicesOf(app), alts, *library));
  } else {
    logging::Print(library.error().Message() + ": the pictures of /admin/media are off");
  }
}

}  // namespace router

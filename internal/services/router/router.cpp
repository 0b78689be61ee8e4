#include "internal/services/router/router.h"

#include "internal/interfaces/env.h"
#include "internal/site.h"
#include "internal/services/handler/admin/article/article.h"
#include "internal/services/handler/admin/media/media.h"
#include "internal/services/handler/admin/tag/tag.h"
#include "internal/services/handler/article/article.h"
#include "internal/services/handler/fediverse/article_object.h"
#include "internal/services/handler/fediverse/routes.h"
#include "internal/services/handler/feed/feed.h"
#include "internal/services/handler/main_page/main_page.h"
#include "internal/services/handler/search/search.h"
#include "internal/services/handler/sitemap/sitemap.h"
#include "internal/services/handler/tag/tag.h"
#include "internal/services/handler/xml_documents.h"
#include "internal/services/login_guard/login_guard.h"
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
  settings.scrape = telemetry::Scrape(app);
  return settings;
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
  server.Get("/", handler::MainPageHandler(app));
  server.Get("/tag/:tag", handler::TagHandler(app));
  server.Get("/article/:article", handler::fediverse::ArticleOrObjectHandler(app, handler::ArticleHandler(app)));
  server.Get("/search", handler::SearchHandler(app));
  std::shared_ptr<const handler::XmlDocuments> documents = handler::XmlDocuments::Load();
  server.Get("/feed.xml", handler::FeedHandler(app, documents));
  server.Get("/tag/:tag/feed.xml", handler::TagFeedHandler(app, documents));
  server.Get("/sitemap.xml", handler::SitemapHandler(app, documents));
  server.Get("/robots.txt", handler::RobotsHandler(app));
  handler::fediverse::ApplyRoutes(app);

  const interfaces::IEnv& env = app.GetEnvService();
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
  admin.Get("/", handler::admin::ArticleHandler(app));
  admin.All("/article/add", handler::admin::AddArticleHandler(app));
  admin.All("/article/edit/:id<int>", handler::admin::EditArticleHandler(app));
  admin.All("/article/preview/:id<int>", handler::admin::PreviewArticleHandler(app));
  admin.All("/article/delete/:id<int>", NoArticleDelete);
  admin.Get("/tag", handler::admin::TagHandler(app));
  admin.All("/tag/add", handler::admin::AddTagHandler(app));
  admin.All("/tag/edit/:id<int>", handler::admin::EditTagHandler(app));
  admin.All("/tag/delete/:id<int>", handler::admin::DeleteTagHandler(app));
  // Uploaded pictures, when MEDIA_DIR is a folder the static files serve.
  if (auto library = media::OpenLibrary(env.GetMediaDir(), site::kStaticRoot)) {
    admin.Get("/media", handler::admin::MediaHandler(app, *library));
    admin.Add(http::Bit(http::Method::Post), "/media",
              handler::admin::UploadMediaHandler(app, *library, std::make_shared<const media::VariantMaker>()));
    admin.All("/media/delete/:name", handler::admin::DeleteMediaHandler(app, *library));
  } else {
    logging::Print(library.error().Message() + ": the pictures of /admin/media are off");
  }
}

}  // namespace router

#include "internal/app/app.h"

#include "internal/app/start_facts.h"
#include "internal/repositories/article/article_repository.h"
#include "internal/repositories/article_schedule/article_schedule_repository.h"
#include "internal/repositories/article_source/article_source_repository.h"
#include "internal/repositories/article_tag/article_tag_repository.h"
#include "internal/repositories/search_document/search_document_repository.h"
#include "internal/repositories/tag/tag_repository.h"
#include "internal/services/article_search/article_search.h"
#include "internal/services/cache/cache.h"
#include "internal/services/cache_sync/cache_sync.h"
#include "internal/services/config/config.h"
#include "internal/services/db/db.h"
#include "internal/services/env/env.h"
#include "internal/services/handler/health/health.h"
#include "internal/services/mailer/mailer.h"
#include "internal/services/router/router.h"
#include "internal/services/scheduler/publisher.h"
#include "lib/http/cors.h"
#include "lib/http/server.h"
#include "lib/log/log.h"
#include "lib/sql/db.h"

namespace app {

App::App() = default;
App::~App() = default;

errors::Result<std::unique_ptr<App>> Init(std::span<const std::string> args, Options options) {
  std::unique_ptr<App> app(new App());
  app->clock = std::move(options.clock);

  if (options.env) {
    app->env = std::move(options.env);
  } else {
    auto settings = env::Init(args);
    if (!settings) return errors::Fail(settings.error());
    app->env = std::move(*settings);
  }
  for (const std::string& warning : app->env->GetWarnings()) logging::Print("configuration: " + warning);

  auto database = db::Connect(*app->env);
  if (!database) return errors::Fail(database.error());
  app->db = std::move(*database);

  app->articleRepository = repositories::NewArticleRepository(app->db);
  app->tagRepository = repositories::NewTagRepository(app->db);
  app->articleTagRepository = repositories::NewArticleTagRepository(app->db);
  app->articleSourceRepository = repositories::NewArticleSourceRepository(app->db);
  app->articleScheduleRepository = repositories::NewArticleScheduleRepository(app->db);
  app->cache = cache::Init(options.cache_bytes);
  app->laterCompression = std::make_unique<cache::LaterCompression>(*app->cache);
  app->searchDocumentRepository = repositories::NewSearchDocumentRepository(app->db);
  app->search = article_search::Init(*app->searchDocumentRepository, *app->cache);
  app->cacheSync = cache_sync::Init(app->db, *app->cache, app->env->IsCacheSyncEnabled(), cache_sync::kPollPeriod,
                                    options.steady_clock);
  app->mailer = mailer::Init(*app->env, options.mail_limits);
  app->federationAccount = federation::OpenAccount(*app->env, *app->db);

  http::Settings settings =
      config::Init(*app, {.length = options.report_window, .clock = std::move(options.steady_clock)});
  settings.io_threads = options.io_threads;
  app->server = std::make_unique<http::Server>(std::move(settings));
  app->server->Get("/healthz", handler::HealthHandler(db::DataSource(*app->env)));
  router::ApplyRoutes(*app);
  if (options.routes) options.routes(*app->server);
  app->server->Static("/", "../../web", {.http_caching = app->env->IsHttpCachingEnabled(), .clock = app->clock});
  app->server->Use(http::Cors());
  app->server->UseRecovery();
  app->federationSender = federation::StartSender(*app->db, app->federationAccount.get(),
                                                  app->env->IsFederationPrivateFetchAllowed());
  if (options.scheduled_publishing) app->publisher = scheduler::Init(*app, std::move(options.fine_clock));
  return app;
}

errors::Result<> App::Run() {
  auto port = server->Bind(env->GetListenAddress() + ":" + env->GetAppPort());
  if (!port) return errors::Fail(port.error());
  const std::string host = env->GetListenAddress().empty() ? "0.0.0.0" : env->GetListenAddress();
  logging::Print(StartLine(CollectStartFacts(*this, host + ":" + std::to_string(*port))));
  return server->Serve();
}

}  // namespace app

#include "internal/app/app.h"

#include "internal/services/config/config.h"
#include "internal/services/env/env.h"
#include "internal/services/router/router.h"
#include "lib/http/cors.h"
#include "lib/http/server.h"

namespace app {

App::App() = default;
App::~App() = default;

errors::Result<std::unique_ptr<App>> Init(std::span<const std::string> args) {
  std::unique_ptr<App> app(new App());

  auto settings = env::Init(args);
  if (!settings) return errors::Fail(settings.error());
  app->env = std::move(*settings);

  app->server = std::make_unique<http::Server>(config::Init(*app));
  router::ApplyRoutes(*app);
  app->server->Static("/", "../../web");
  app->server->Use(http::Cors());
  app->server->UseRecovery();
  return app;
}

errors::Result<> App::Run() { return server->Listen(":" + env->GetAppPort()); }

}  // namespace app

#include "internal/services/router/router.h"

#include "internal/services/handler/article/article.h"
#include "internal/services/handler/main_page/main_page.h"
#include "internal/services/handler/tag/tag.h"
#include "lib/http/server.h"

namespace router {

void ApplyRoutes(const interfaces::IApp& app) {
  http::Server& server = app.GetServer();
  server.Get("/", handler::MainPageHandler(app));
  server.Get("/tag/:tag", handler::TagHandler(app));
  server.Get("/article/:article", handler::ArticleHandler(app));
}

}  // namespace router

#include "internal/services/handler/fediverse/routes.h"

#include "internal/interfaces/env.h"
#include "internal/services/federation/account.h"
#include "internal/services/federation/addresses.h"
#include "internal/services/federation/remote_actors.h"
#include "internal/services/handler/fediverse/account_pages.h"
#include "internal/services/handler/fediverse/discovery.h"
#include "internal/services/handler/fediverse/inbox.h"
#include "lib/http/server.h"

namespace handler::fediverse {

void ApplyRoutes(const interfaces::IApp& app) {
  const federation::Account* account = app.GetFederationAccount();
  if (account == nullptr) return;
  http::Server& server = app.GetServer();
  const std::string& actor = account->addresses.actor_path;
  server.Get("/.well-known/webfinger", WebFingerHandler(app));
  server.Get("/.well-known/nodeinfo", NodeInfoLinksHandler(app));
  server.Get("/nodeinfo/2.0", NodeInfoHandler(app, "2.0"));
  server.Get("/nodeinfo/2.1", NodeInfoHandler(app, "2.1"));
  server.Get(actor, ActorHandler(app));
  server.Get(actor + "/outbox", OutboxHandler(app));
  server.Get(actor + "/followers", FollowersHandler(app));
  auto remote = std::make_shared<federation::RemoteActors>(*account, app.GetEnvService().IsFederationPrivateFetchAllowed());
  const http::Methods post = http::Bit(http::Method::Post);
  server.Add(post, actor + "/inbox", InboxHandler(app, remote));
  server.Add(post, federation::kSharedInboxPath, InboxHandler(app, remote));
}

}  // namespace handler::fediverse

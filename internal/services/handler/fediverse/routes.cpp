/*
 * Connects the account's handlers to the server, or leaves the server untouched when the
 * application has no account. The services are gathered once and handed to each handler as it is
 * built, and the paths of the actor, its collections and its own inbox all grow from the account's
 * actor path.
 */
#include "internal/services/handler/fediverse/routes.h"

#include <optional>

#include "internal/interfaces/env.h"
#include "internal/services/federation/account.h"
#include "internal/services/federation/addresses.h"
#include "internal/services/federation/remote_actors.h"
#include "internal/services/handler/fediverse/account_pages.h"
#include "internal/services/handler/fediverse/discovery.h"
#include "internal/services/handler/fediverse/inbox.h"
#include "lib/http/server.h"

namespace handler::fediverse {

std::optional<AccountServices> AccountServicesOf(const interfaces::IApp& app) {
  const federation::Account* account = app.GetFederationAccount();
  if (account == nullptr) return std::nullopt;
  // The struct holds references, so the application's account, repositories, database and clock
  // must outlive the handlers made from it.
  return AccountServices{.account = *account,
                         .articles = app.GetArticleRepository(),
                         .tags = app.GetTagRepository(),
                         .db = app.GetDBService(),
                         .clock = app.GetClock()};
}

void ApplyRoutes(const interfaces::IApp& app) {
  const std::optional<AccountServices> services = AccountServicesOf(app);
  if (!services) return;
  http::Server& server = app.GetServer();
  const std::string& actor = services->account.addresses.actor_path;
  server.Get("/.well-known/webfinger", WebFingerHandler(*services));
  server.Get("/.well-known/nodeinfo", NodeInfoLinksHandler(*services));
  server.Get("/nodeinfo/2.0", NodeInfoHandler(*services, "2.0"));
  server.Get("/nodeinfo/2.1", NodeInfoHandler(*services, "2.1"));
  server.Get(actor, ActorHandler(*services));
  server.Get(actor + "/outbox", OutboxHandler(*services));
  server.Get(actor + "/followers", FollowersHandler(*services));
  // Both inboxes share this one object for looking up remote keys and actors. Each handler keeps a
  // shared pointer, so it lives on after this function returns.
  auto remote = std::make_shared<federation::RemoteActors>(services->account,
                                                           app.GetEnvService().IsFederationPrivateFetchAllowed());
  const http::Methods post = http::Bit(http::Method::Post);
  server.Add(post, actor + "/inbox", InboxHandler(*services, remote));
  server.Add(post, federation::kSharedInboxPath, InboxHandler(*services, remote));
}

}  // namespace handler::fediverse

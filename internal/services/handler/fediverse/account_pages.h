#pragma once

#include "internal/services/handler/fediverse/account_services.h"
#include "lib/http/handler.h"

namespace handler::fediverse {

// The actor's address: its Person document when the request asks for
// ActivityStreams, otherwise a redirect to the main page.
http::Handler ActorHandler(const AccountServices& services);
// The outbox: every published article as its Create, newest first, in pages.
http::Handler OutboxHandler(const AccountServices& services);
// The followers' actor ids, earliest first, in pages.
http::Handler FollowersHandler(const AccountServices& services);

}  // namespace handler::fediverse

#pragma once

#include "internal/interfaces/app.h"
#include "lib/http/handler.h"

namespace handler::fediverse {

// The actor's address: its Person document when the request asks for
// ActivityStreams, otherwise a redirect to the main page.
http::Handler ActorHandler(const interfaces::IApp& app);
// The outbox: every published article as its Create, newest first, in pages.
http::Handler OutboxHandler(const interfaces::IApp& app);
// The followers' actor ids, earliest first, in pages.
http::Handler FollowersHandler(const interfaces::IApp& app);

}  // namespace handler::fediverse

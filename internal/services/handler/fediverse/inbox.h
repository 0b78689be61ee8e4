#pragma once

#include <memory>

#include "internal/services/handler/fediverse/account_services.h"
#include "lib/http/handler.h"

namespace federation {
class RemoteActors;
}

namespace handler::fediverse {

// The largest activity the inbox reads.
inline constexpr size_t kInboxBodyLimit = 1024 * 1024;

// POST to the account's inbox or the shared one: only a request signed by
// the account that sends the activity is taken (401 otherwise); a body over
// 1 MiB is 413, one that is no JSON object 400. A Follow of the blog's
// account stores the follower and queues the Accept for its inbox; an Undo
// of a Follow, or the Delete of the sending account, forgets it; any other
// activity is answered 202 and dropped.
http::Handler InboxHandler(const AccountServices& services, std::shared_ptr<federation::RemoteActors> remote);

}  // namespace handler::fediverse

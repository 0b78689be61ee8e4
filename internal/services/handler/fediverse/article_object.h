#pragma once

#include "internal/services/handler/fediverse/account_services.h"
#include "lib/http/handler.h"

namespace handler::fediverse {

// The article's address as `page` answers it, and, with the account on and
// a request that asks for ActivityStreams, as the article's Article object
// instead. With the account off (no services) it is `page` itself.
http::Handler ArticleOrObjectHandler(const AccountServices* services, http::Handler page);

}  // namespace handler::fediverse

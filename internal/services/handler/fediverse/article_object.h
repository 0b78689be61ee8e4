#pragma once

#include "internal/interfaces/app.h"
#include "lib/http/handler.h"

namespace handler::fediverse {

// The article's address as `page` answers it, and, with the account on and
// a request that asks for ActivityStreams, as the article's Article object
// instead. With the account off it is `page` itself.
http::Handler ArticleOrObjectHandler(const interfaces::IApp& app, http::Handler page);

}  // namespace handler::fediverse

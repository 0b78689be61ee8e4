#pragma once

#include "internal/interfaces/app.h"
#include "lib/http/handler.h"

namespace handler {

// GET /search?q=…&page=N: the published articles that match a query, best
// first, ten a page. Every query gets a 200 page: one the search cannot
// take says why.
http::Handler SearchHandler(const interfaces::IApp& app);

}  // namespace handler

#pragma once

#include <string>

#include "internal/interfaces/clock.h"
#include "lib/http/handler.h"

namespace interfaces {
class ISearch;
}

namespace handler {

// GET /search?q=…&page=N: the published articles that match a query, best
// first, ten a page. Every query gets a 200 page: one the search cannot
// take says why.
http::Handler SearchHandler(const interfaces::ISearch& search, const interfaces::Clock& clock, std::string site_url);

}  // namespace handler

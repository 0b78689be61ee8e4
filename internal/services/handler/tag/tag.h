#pragma once

#include "lib/http/handler.h"

namespace handler {

struct PageCache;
struct PublicPages;

// GET /tag/:tag: the published articles that carry one tag, newest first.
http::Handler TagHandler(const PublicPages& pages, const PageCache& cache);

}  // namespace handler

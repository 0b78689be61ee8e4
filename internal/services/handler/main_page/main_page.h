#pragma once

#include "lib/http/handler.h"

namespace handler {

struct PageCache;
struct PublicPages;

// GET /: the previews of every published article, newest first.
http::Handler MainPageHandler(const PublicPages& pages, const PageCache& cache);

}  // namespace handler

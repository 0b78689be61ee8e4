#pragma once

#include "internal/interfaces/app.h"
#include "lib/http/handler.h"

namespace handler {

// GET /article/:article: one published article with the three newest
// articles and the used tags in the sidebar.
http::Handler ArticleHandler(const interfaces::IApp& app);

}  // namespace handler

#pragma once

#include "internal/interfaces/app.h"
#include "lib/http/handler.h"

namespace handler {

// GET /tag/:tag: the published articles that carry one tag, newest first.
http::Handler TagHandler(const interfaces::IApp& app);

}  // namespace handler

#pragma once

#include "internal/interfaces/app.h"
#include "lib/http/handler.h"

namespace handler {

// GET /: the previews of every published article, newest first.
http::Handler MainPageHandler(const interfaces::IApp& app);

}  // namespace handler

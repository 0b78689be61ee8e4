#pragma once

#include "internal/interfaces/app.h"
#include "lib/http/server.h"

namespace config {

// The HTTP server's settings: the view engine and the error handler.
http::Settings Init(const interfaces::IApp& app);

}  // namespace config

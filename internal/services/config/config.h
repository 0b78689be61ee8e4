#pragma once

#include "internal/interfaces/app.h"
#include "lib/http/handler.h"
#include "lib/http/server.h"

namespace config {

// The HTTP server's settings: the blog's view engine and its error handler.
http::Settings Init(const interfaces::IApp& app);

// Turns every failed request into the error page and, for internal failures
// with a text, an e-mail report to the administrator.
http::ErrorHandler initErrorHandler(const interfaces::IApp& app);

}  // namespace config

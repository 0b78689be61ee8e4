#pragma once

#include <string>

#include "lib/http/handler.h"

namespace handler {

// GET /healthz: whether this process can serve what needs the database at
// `data_source`. 200 "ok" when the database answers a ping within a second,
// else 503 with a one-line reason. Never stored by anyone (Cache-Control:
// no-store), open to all, and no failure of the request: nothing reaches the
// error handler, so nothing is mailed, however often a monitor asks during
// an outage.
http::Handler HealthHandler(const std::string& data_source);

}  // namespace handler

#pragma once

#include <string>

#include "lib/http/handler.h"

namespace http {

// Refuses requests that change something (any method but GET and HEAD) when
// the browser says they come from another site: an "Origin" header that is
// not this server's own origin (http or https and the request's Host), or
// "Sec-Fetch-Site: cross-site". Browsers send stored credentials with
// cross-site form posts; this keeps another page from posting in the user's
// name. Requests with neither header (scripts, command-line clients) pass.
// The refusal is a 403 error carrying `message`.
Handler SameOrigin(std::string message);

}  // namespace http

#pragma once

#include "lib/http/handler.h"

namespace http {

// Cross-origin headers for every request that reaches it: OPTIONS is answered
// at once with 204 and the allowed methods; anything else gets the origin
// headers and is passed on.
Handler Cors();

}  // namespace http

#pragma once

#include "lib/http/handler.h"

namespace http {

// A middleware for pages that are one user's own: every answer below it, the
// refusals and error pages included, is kept by no cache and shown inside no
// frame of another page.
Handler PrivatePages();

}  // namespace http

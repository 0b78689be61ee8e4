#pragma once

#include "internal/interfaces/app.h"

namespace router {

// Registers every route of the blog on the server, once, at start-up.
void ApplyRoutes(const interfaces::IApp& app);

}  // namespace router

#include "internal/services/router/router.h"

#include "lib/http/server.h"

namespace router {

void ApplyRoutes(const interfaces::IApp& /*app*/) {}

}  // namespace router

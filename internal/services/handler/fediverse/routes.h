#pragma once

#include "internal/interfaces/app.h"

namespace handler::fediverse {

// Registers the account's addresses (discovery, the actor and its
// collections) when the account is on; nothing otherwise.
void ApplyRoutes(const interfaces::IApp& app);

}  // namespace handler::fediverse

#pragma once

#include <optional>

#include "internal/interfaces/app.h"
#include "internal/services/handler/fediverse/account_services.h"

namespace handler::fediverse {

// What the account's addresses answer from; none when the account is off.
std::optional<AccountServices> AccountServicesOf(const interfaces::IApp& app);

// Registers the account's addresses (discovery, the actor and its
// collections, the inboxes) when the account is on; nothing otherwise.
void ApplyRoutes(const interfaces::IApp& app);

}  // namespace handler::fediverse

#pragma once

#include <cstdint>

#include "internal/app/start_line.h"
#include "internal/interfaces/app.h"

namespace app {

// What the blog runs with, found once it is bound to `address`: the features
// its settings turn on and the additive tables of sql/ that its database has.
StartFacts CollectStartFacts(const interfaces::IApp& app, std::string address);

}  // namespace app

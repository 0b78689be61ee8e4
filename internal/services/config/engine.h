#pragma once

#include <memory>

#include "internal/interfaces/clock.h"
#include "internal/interfaces/env.h"
#include "lib/view/engine.h"

namespace config {

// Where the page templates are read from, relative to the working directory.
inline constexpr char kTemplateDir[] = "./../../internal/templates";

// The blog's view engine over the page templates, with the template
// functions `now` (the local time of `clock`), `noescape`, `gridsep`,
// `version` and `ga`. `env` must outlive the engine: `version` and `ga` read
// it at every call.
std::unique_ptr<view::Engine> initEngine(const interfaces::IEnv& env,
                                         interfaces::Clock clock = interfaces::SystemTime);

}  // namespace config

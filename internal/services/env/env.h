#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "internal/interfaces/env.h"
#include "lib/errors/error.h"

namespace env {

// Reads the command line (`args`: the program name, then its arguments) and the
// configuration file it names. `-h`/`-help` print the usage and end the
// process with status 0; a malformed command line ends it with status 2.
errors::Result<std::unique_ptr<interfaces::IEnv>> Init(std::span<const std::string> args);

// The pieces of Init, for tests: parse the settings text of a file, and read
// a file into settings.
errors::Result<std::unique_ptr<interfaces::IEnv>> Load(const std::string& path);
std::unique_ptr<interfaces::IEnv> Parse(std::string_view text);

}  // namespace env

#pragma once

#include <string>

#include "lib/errors/error.h"

namespace metrics {

// The whole content of a file, read to its end (files under /proc report no
// size, so the size is never trusted).
errors::Result<std::string> ReadWholeFile(const std::string& path);

}  // namespace metrics

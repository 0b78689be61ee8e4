#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lib/errors/error.h"

namespace article_edit {

// The posted tag identifiers in posted order, each once; the first text that
// is not a decimal integer fails.
errors::Result<std::vector<int64_t>> ParseTagIDs(std::span<const std::string> tags);

}  // namespace article_edit

#pragma once

#include <memory>

#include "internal/interfaces/cache.h"

namespace cache {

// A new, empty page cache.
std::unique_ptr<interfaces::ICache> Init();

}  // namespace cache

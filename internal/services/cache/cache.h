#pragma once

#include <cstddef>
#include <memory>

#include "internal/interfaces/cache.h"

namespace cache {

// What the cache may hold, in page data and keys, before it drops entries.
// Generous: the blog's own pages take a few megabytes.
inline constexpr std::size_t kDefaultMaxBytes = std::size_t{256} << 20;

// A new, empty page cache holding at most about `max_bytes`.
std::unique_ptr<interfaces::ICache> Init(std::size_t max_bytes = kDefaultMaxBytes);

}  // namespace cache

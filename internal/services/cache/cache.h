#pragma once

#include <cstddef>
#include <memory>

#include "internal/interfaces/cache.h"

namespace cache {

// What the cache may hold in keys, page data and rendered bytes, counted as
// the allocator hands out blocks, before it drops entries. The demo blog's
// pages take under a megabyte; the rest is room for spellings of addresses
// that the database matches loosely, each a key of its own (about 100 bytes
// each). Besides it, each thread that serves hits keeps a snapshot of at
// most 1/64 of it.
inline constexpr std::size_t kDefaultMaxBytes = std::size_t{64} << 20;

// A new, empty page cache holding at most about `max_bytes`.
std::unique_ptr<interfaces::ICache> Init(std::size_t max_bytes = kDefaultMaxBytes);

}  // namespace cache

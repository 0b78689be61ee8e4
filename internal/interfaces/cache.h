#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "internal/dto/page_data.h"

namespace interfaces {

// What Get found. `generation` counts the FlushAll calls made so far; a page
// built after this lookup is handed back with it to Set.
struct CacheLookup {
  std::shared_ptr<const dto::PageData> value;
  bool found = false;
  uint64_t generation = 0;
};

// The process-wide page cache: page data by key, shared read-only, kept
// until the whole cache is emptied. No operation fails.
class ICache {
 public:
  virtual ~ICache() = default;

  // Keys are compared byte for byte.
  virtual CacheLookup Get(std::string_view key) const = 0;

  // Stores or replaces the value under key, unless FlushAll ran after the
  // lookup that gave `generation`: the value may then hold data older than
  // the change that emptied the cache, and it is dropped.
  virtual void Set(std::string key, std::shared_ptr<const dto::PageData> value, uint64_t generation) = 0;

  // Empties the whole cache. Values that requests already hold stay valid.
  virtual void FlushAll() = 0;
};

}  // namespace interfaces

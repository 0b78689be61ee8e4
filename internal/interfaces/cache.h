#pragma once

#include <cstddef>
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

// One page's data as a handler built it.
struct CachePage {
  // The key of the page's own address, found from what was read: "article"
  // followed by the stored article's URL, whatever spelling of it the client
  // used. Keys whose pages have the same own key share one copy of the data.
  std::string own_key;
  std::shared_ptr<const dto::PageData> data;
  // Approximate heap bytes that `data` holds, counted against the bound.
  std::size_t bytes = 0;
};

// The process-wide page cache: page data by key, shared read-only, kept
// until the whole cache is emptied or it outgrows its bound. No operation
// fails.
class ICache {
 public:
  virtual ~ICache() = default;

  // Keys are compared byte for byte.
  virtual CacheLookup Get(std::string_view key) const = 0;

  // Stores the page under key, replacing what key and every other key of the
  // same page showed, unless FlushAll ran after the lookup that gave
  // `generation`: the page may then hold data older than the change that
  // emptied the cache, and it is dropped.
  virtual void Set(std::string key, CachePage page, uint64_t generation) = 0;

  // Empties the whole cache. Values that requests already hold stay valid.
  virtual void FlushAll() = 0;
};

}  // namespace interfaces

#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "internal/dto/page_data.h"
#include "internal/interfaces/clock.h"
#include "lib/http/representations.h"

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

// What one render of a page's data gave, and the span of time in which a
// render of the same data gives the same bytes.
struct RenderedPage {
  std::string content_type;
  std::string body;
  TimeSpan valid;
  // The body's entity tags and compressed forms, when HTTP caching made
  // them; null otherwise, so that a page without them costs a pointer.
  std::unique_ptr<const http::Representations> representations{};
};

// What GetRendered found. With `body` set, the page's rendered bytes, valid
// at the time asked: `content_type` and `representations` (null when none
// were kept) live as long as `body` does. Without, `page` is what Get would
// have found.
struct RenderedLookup {
  std::shared_ptr<const std::string> body;
  std::string_view content_type;
  CacheLookup page;
  const http::Representations* representations = nullptr;
};

// The process-wide page cache: page data by key, shared read-only, and the
// bytes a render of it gave, kept until the whole cache is emptied, or past
// its bound until pages asked for more often need the room. No operation
// fails.
class ICache {
 public:
  virtual ~ICache() = default;

  // Keys are compared byte for byte.
  virtual CacheLookup Get(std::string_view key) const = 0;

  // The rendered bytes of the page that key finds, when they are valid at
  // `now`; otherwise what Get finds. Once this thread has served a page, a
  // hit on it takes no lock, allocates nothing and writes no memory that
  // another thread writes, while the thread's snapshot of what it served
  // stays within its share of the bound. A request that starts after
  // FlushAll returned never gets bytes stored before it.
  virtual RenderedLookup GetRendered(std::string_view key, std::time_t now) const = 0;

  // Stores the page under key, replacing what key and every other key of the
  // same page showed (its rendered bytes too), unless FlushAll ran after the
  // lookup that gave `generation`: the page may then hold data older than
  // the change that emptied the cache, and it is dropped.
  virtual void Set(std::string key, CachePage page, uint64_t generation) = 0;

  // Keeps `rendered` beside the page that key finds, if that page still
  // holds `rendered_from` (the caller holds it while it renders) and
  // FlushAll has not run since the lookup that gave `generation`. The bytes
  // count against the bound.
  virtual void SetRendered(std::string_view key, const dto::PageData& rendered_from,
                           std::shared_ptr<const RenderedPage> rendered, uint64_t generation) = 0;

  // Gives the rendering kept beside the page that key finds, when its body
  // is still `replaced`, the representations made for it since it was kept
  // (its compressed forms): the same bytes in the same span carry them from
  // then on. The bytes count against the bound.
  virtual void ReplaceRepresentations(std::string_view key, const std::string* replaced,
                                      std::unique_ptr<const http::Representations> representations) = 0;

  // Empties the whole cache. Values that requests already hold stay valid.
  virtual void FlushAll() = 0;

  // The pages held now and the bytes counted against the bound, read under
  // the cache's lock.
  struct Size {
    std::size_t pages = 0;
    std::size_t bytes = 0;
  };
  virtual Size GetSize() const = 0;
};

}  // namespace interfaces

#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "internal/dto/page_data.h"
#include "internal/interfaces/cache.h"
#include "internal/services/cache/new_page.h"
#include "lib/errors/error.h"
#include "lib/http/context.h"
#include "lib/view/value.h"

namespace handler {

// The error a public page returns for a page that does not exist.
inline errors::Error NotFound() { return errors::StatusError(404, "Not Found"); }

// A page's cache key, a prefix followed directly by the route parameter. Put
// together on the stack when it is as short as real addresses are, so that
// a hit allocates nothing.
class PageKey {
 public:
  PageKey(std::string_view prefix, std::string_view param) {
    std::size_t size = prefix.size() + param.size();
    if (size <= sizeof(inline_)) {
      prefix.copy(inline_, prefix.size());
      param.copy(inline_ + prefix.size(), param.size());
      key_ = std::string_view(inline_, size);
    } else {
      long_.append(prefix).append(param);
      key_ = long_;
    }
  }
  PageKey(const PageKey&) = delete;
  PageKey& operator=(const PageKey&) = delete;

  std::string_view View() const { return key_; }

 private:
  char inline_[128];
  std::string long_;
  std::string_view key_;
};

// Serves the page data cached under `key` through `render`. On a miss
// `build()` makes the page from the database; it is stored (unless the cache
// was emptied meanwhile) before it is rendered, and a failed build stores
// nothing.
template <class Build, class Render>
errors::Result<> ServeCached(interfaces::ICache& cache, const PageKey& key, Build&& build, Render&& render) {
  interfaces::CacheLookup lookup = cache.Get(key.View());
  if (lookup.found) return render(*lookup.value);
  errors::Result<cache::NewPage> built = build();
  if (!built) return errors::Fail(built.error());
  interfaces::CachePage page = std::move(*built).Finish();
  std::shared_ptr<const dto::PageData> data = page.data;
  cache.Set(std::string(key.View()), std::move(page), lookup.generation);
  return render(*data);
}

// Renders the page template `name` inside the public layout with the page
// data cached under `key`, built on a miss as ServeCached says.
template <class Build>
errors::Result<> RenderCached(http::Context& ctx, interfaces::ICache& cache, const PageKey& key, std::string_view name,
                              Build&& build) {
  return ServeCached(cache, key, std::forward<Build>(build),
                     [&](const dto::PageData& data) { return ctx.Render(name, data, "_layout"); });
}

}  // namespace handler

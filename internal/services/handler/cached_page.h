#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "internal/dto/page_data.h"
#include "internal/interfaces/cache.h"
#include "lib/errors/error.h"
#include "lib/http/context.h"
#include "lib/view/value.h"

namespace handler {

// The error a public page returns for a page that does not exist.
inline errors::Error NotFound() { return errors::StatusError(404, "Not Found"); }

// Renders the page template `name` inside the public layout with the page
// data cached under `key`. On a miss `build()` makes the data from the
// database; it is stored (unless the cache was emptied meanwhile) before it
// is rendered, and a failed build stores nothing.
template <class Build>
errors::Result<> RenderCached(http::Context& ctx, interfaces::ICache& cache, std::string key, std::string_view name,
                              Build&& build) {
  interfaces::CacheLookup lookup = cache.Get(key);
  if (lookup.found) return ctx.Render(name, *lookup.value, "_layout");
  errors::Result<dto::PageData> data = build();
  if (!data) return errors::Fail(data.error());
  auto page = std::make_shared<const dto::PageData>(std::move(*data));
  cache.Set(std::move(key), page, lookup.generation);
  return ctx.Render(name, *page, "_layout");
}

}  // namespace handler

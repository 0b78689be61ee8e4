#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "internal/dto/page_data.h"
#include "internal/interfaces/cache.h"
#include "internal/interfaces/clock.h"
#include "internal/services/cache/later_compression.h"
#include "internal/services/cache/local_year.h"
#include "internal/services/cache/new_page.h"
#include "internal/services/handler/not_found.h"
#include "internal/services/telemetry/counters.h"
#include "lib/errors/error.h"
#include "lib/http/accept_encoding.h"
#include "lib/http/context.h"
#include "lib/http/representations.h"
#include "lib/http/response.h"
#include "lib/view/value.h"

namespace handler {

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

// The page cache a public page is served through, the clock of its
// renderings, and whether HTTP caching (entity tags and compressed forms
// kept with the bytes) is on: resolved once, when the routes are built.
struct PageCache {
  interfaces::ICache& cache;
  const interfaces::Clock& clock;
  bool http_caching = false;
  cache::LaterCompression& later_compression;  // of the compressed forms, with HTTP caching
};

// Keeps no representations beside a page's bytes: HTTP caching is off.
struct NoRepresentations {
  std::optional<http::Representations> operator()(std::string_view) const { return std::nullopt; }
};

// Serves the page cached under `key` into `response`. A page whose rendered
// bytes are valid now is sent as they are: nothing is rendered or copied.
// Otherwise its data goes through `render`, which fills `response`; on a
// miss `build()` makes the data from the database first, and it is stored
// (unless the cache was emptied meanwhile) before it is rendered. A failed
// build stores nothing; a failed render keeps no bytes. The bytes a render
// gave are kept beside the data for the local year of the render, the only
// part of the time the public pages print, with what `represent` makes of
// them (entity tags, compressed forms); the answer is then sent from the
// kept bytes, so that this request carries the same tags as the next.
template <class Build, class Render, class Represent = NoRepresentations>
errors::Result<> ServeCached(interfaces::ICache& cache, const interfaces::Clock& clock, http::Response& response,
                             const PageKey& key, Build&& build, Render&& render, Represent&& represent = {}) {
  const std::time_t now = clock();
  interfaces::RenderedLookup lookup = cache.GetRendered(key.View(), now);
  if (lookup.body) {
    response.content_type = lookup.content_type;
    response.shared_body = std::move(lookup.body);
    response.representations = lookup.representations;
    return {};
  }
  std::shared_ptr<const dto::PageData> data = std::move(lookup.page.value);
  if (!lookup.page.found) {
    errors::Result<cache::NewPage> built = build();
    if (!built) return errors::Fail(built.error());
    interfaces::CachePage page = std::move(*built).Finish();
    data = page.data;
    cache.Set(std::string(key.View()), std::move(page), lookup.page.generation);
  }
  if (auto rendered = render(*data); !rendered) return rendered;
  // A render that ran into the next year may show either year: not kept.
  const interfaces::TimeSpan year = cache::LocalYear(now);
  if (year.Holds(clock())) {
    std::optional<http::Representations> represented = represent(response.Body());
    interfaces::RenderedPage page{.content_type = response.content_type, .body = std::string(response.Body()),
                                  .valid = year};
    if (represented) page.representations = std::make_unique<const http::Representations>(std::move(*represented));
    auto kept = std::make_shared<const interfaces::RenderedPage>(std::move(page));
    if (kept->representations) {
      response.shared_body = std::shared_ptr<const std::string>(kept, &kept->body);
      response.representations = kept->representations.get();
    }
    cache.SetRendered(key.View(), *data, std::move(kept), lookup.page.generation);
  }
  return {};
}

// Asks for the coding this client takes best when the page it was served
// does not keep it yet; costs a comparison once the page keeps both.
inline void AskForPreferredCoding(http::Context& ctx, cache::LaterCompression& later, const PageKey& key) {
  const http::Response& response = ctx.GetResponse();
  const http::Representations* kept = response.representations;
  if (kept == nullptr || !kept->compressible || !response.shared_body) return;
  if (kept->Kept(http::Coding::kBrotli) && kept->Kept(http::Coding::kGzip)) return;
  const http::Coding wanted = http::PreferredCoding(ctx.Get("Accept-Encoding"));
  if (wanted == http::Coding::kIdentity || kept->Kept(wanted)) return;
  later.Ask(key.View(), response.shared_body, *kept, wanted);
}

// ServeCached for a request, through the handler's page cache. A
// build runs whole as the request's blocking work: its statements, one after
// another, and the work between them cost the I/O thread one hand-over, not
// one per statement.
template <class Build, class Render>
errors::Result<> ServeCached(http::Context& ctx, const PageCache& page_cache, const PageKey& key, Build&& build,
                             Render&& render) {
  bool missed = false;
  auto build_blocking = [&]() -> errors::Result<cache::NewPage> {
    missed = true;
    std::optional<errors::Result<cache::NewPage>> built;
    ctx.Blocking([&] { built.emplace(build()); });
    return std::move(*built);
  };
  // With HTTP caching on, a page's tags are made once, as it is kept, and
  // its compressed forms afterwards, each once a client asks for it: a
  // miss is answered at once, in the plain bytes.
  auto represent = [&](std::string_view plain) -> std::optional<http::Representations> {
    if (!page_cache.http_caching) return std::nullopt;
    return http::Represent(plain, {.compress = true, .revalidate = true, .compress_now = false});
  };
  errors::Result<> served = ServeCached(page_cache.cache, page_cache.clock, ctx.GetResponse(), key,
                                        build_blocking, std::forward<Render>(render), represent);
  ctx.Count(missed ? telemetry::kCacheMisses : telemetry::kCacheHits);
  if (served && page_cache.http_caching) AskForPreferredCoding(ctx, page_cache.later_compression, key);
  return served;
}

// Renders the page template `name` inside the public layout with the page
// data cached under `key`, built on a miss as ServeCached says.
template <class Build>
errors::Result<> RenderCached(http::Context& ctx, const PageCache& page_cache, const PageKey& key,
                              std::string_view name, Build&& build) {
  return ServeCached(ctx, page_cache, key, std::forward<Build>(build),
                     [&](const dto::PageData& data) { return ctx.Render(name, data, "_layout"); });
}

}  // namespace handler

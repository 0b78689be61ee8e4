#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "internal/dto/page_data.h"
#include "internal/interfaces/cache.h"
#include "lib/view/value.h"

namespace cache_test {

// A page data map holding one text and one number, enough to tell pages apart.
inline std::shared_ptr<const dto::PageData> Page(std::string title, std::int64_t version = 0) {
  auto page = std::make_shared<dto::PageData>();
  page->Set("pageTitle", std::move(title));
  page->Set("version", version);
  return page;
}

// `data` as the built page whose own key is `own_key`.
inline interfaces::CachePage Built(std::string own_key, std::shared_ptr<const dto::PageData> data,
                                   std::size_t bytes = 0) {
  return {.own_key = std::move(own_key), .data = std::move(data), .bytes = bytes};
}

// Stores `value` under `key` as a handler does after a miss, as the page
// whose own key is `own_key` (by default the key itself).
inline void Fill(interfaces::ICache& cache, const std::string& key, std::shared_ptr<const dto::PageData> value,
                 std::string own_key = "", std::size_t bytes = 0) {
  auto lookup = cache.Get(key);
  cache.Set(key, Built(own_key.empty() ? key : std::move(own_key), std::move(value), bytes), lookup.generation);
}

inline constexpr std::time_t kEndOfTime = std::numeric_limits<std::time_t>::max();

// A rendering with `body`, valid in [from, until).
inline std::shared_ptr<const interfaces::RenderedPage> Rendering(std::string body, std::time_t from = 0,
                                                                 std::time_t until = kEndOfTime) {
  return std::make_shared<const interfaces::RenderedPage>(interfaces::RenderedPage{
      .content_type = "text/html; charset=utf-8", .body = std::move(body), .valid = {from, until}});
}

// Keeps `rendering` beside what `key` shows now, as a handler does after it
// rendered that. False when key shows nothing.
inline bool KeepRendering(interfaces::ICache& cache, std::string_view key,
                          std::shared_ptr<const interfaces::RenderedPage> rendering) {
  auto lookup = cache.Get(key);
  if (!lookup.found) return false;
  cache.SetRendered(key, *lookup.value, std::move(rendering), lookup.generation);
  return true;
}

// The rendered body a request for `key` at `now` is served, or none.
inline std::optional<std::string> ServedBody(const interfaces::ICache& cache, std::string_view key,
                                             std::time_t now = 1) {
  auto lookup = cache.GetRendered(key, now);
  if (!lookup.body) return std::nullopt;
  return *lookup.body;
}

inline std::string TitleOf(const dto::PageData& page) {
  const view::Value* title = page.Find("pageTitle");
  return title && title->AsText() ? std::string(*title->AsText()) : "<no title>";
}

inline std::optional<std::int64_t> VersionOf(const dto::PageData& page) {
  const view::Value* version = page.Find("version");
  return version ? version->AsInt() : std::nullopt;
}

}  // namespace cache_test

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/http/context.h"

namespace handler::fediverse {

// Answers `document` as application/activity+json. `negotiated`: the same
// address answers HTML too, so the answer varies with Accept.
void SendActivity(http::Context& ctx, std::string document, bool negotiated);

// What a collection's address was asked for: the collection itself (no
// "page"), or one of its `pages` (from 1; an empty collection has page 1).
// None for anything else, which is not found.
struct CollectionRequest {
  std::optional<int64_t> page;
};
std::optional<CollectionRequest> ReadCollectionRequest(std::string_view query, int64_t pages);

}  // namespace handler::fediverse

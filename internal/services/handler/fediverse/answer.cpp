/*
 * Sends ActivityStreams documents and decides which part of a paged collection a query string asks
 * for. A collection handler can tell the bare collection from one page of it, or get nothing when
 * the query fits neither.
 */
#include "internal/services/handler/fediverse/answer.h"

#include "internal/services/federation/activity_type.h"
#include "lib/form/form.h"
#include "lib/form/values.h"
#include "lib/strings/int64.h"

namespace handler::fediverse {

void SendActivity(http::Context& ctx, std::string document, bool negotiated) {
  ctx.GetResponse().content_type = federation::kActivityJson;
  if (negotiated) ctx.Set("Vary", "Accept");
  ctx.SendString(std::move(document));
}

std::optional<CollectionRequest> ReadCollectionRequest(std::string_view query, int64_t pages) {
  auto values = form::ParseUrlEncoded(query);
  if (!values) return std::nullopt;
  std::optional<std::string_view> page = form::First(*values, "page");
  if (!page) return CollectionRequest{};
  if (page->empty() || page->find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::optional<int64_t> number = strings::ParseInt64(*page);
  // With no entries `pages` may be 0, yet page=1 passes, as the limit is max(0, 1) = 1; page=2 is
  // refused.
  if (!number || *number < 1 || *number > std::max<int64_t>(pages, 1)) return std::nullopt;
  return CollectionRequest{.page = *number};
}

}  // namespace handler::fediverse

#include "lib/http/negotiation.h"

#include "lib/http/accept_encoding.h"
#include "lib/http/context.h"
#include "lib/http/entity_tag.h"
#include "lib/http/http_date.h"
#include "lib/http/representations.h"

namespace http {

void Negotiate(Context& ctx) {
  Response& response = ctx.GetResponse();
  const Representations* kept = response.representations;
  if (kept == nullptr || response.status != 200) return;
  if (ctx.GetMethod() != Method::Get && ctx.GetMethod() != Method::Head) return;

  response.coding = kept->Compressed() ? ChooseCoding(ctx.Get("Accept-Encoding"), kept->Kept(Coding::kBrotli),
                                                      kept->Kept(Coding::kGzip))
                                       : Coding::kIdentity;
  if (std::string_view tags = ctx.Get("If-None-Match"); !tags.empty()) {
    if (IfNoneMatchHits(tags, kept->Of(response.coding).etag)) response.status = 304;
    return;
  }
  if (kept->modified == 0) return;
  if (std::string_view since = ctx.Get("If-Modified-Since"); !since.empty()) {
    std::optional<std::time_t> time = ParseHttpDate(since);
    if (time && kept->modified <= *time) response.status = 304;
  }
}

}  // namespace http

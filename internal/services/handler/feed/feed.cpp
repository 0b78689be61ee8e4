#include "internal/services/handler/feed/feed.h"

#include <chrono>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "internal/dto/view_fields.h"
#include "internal/helpers/address/address.h"
#include "internal/helpers/datetime/datetime.h"
#include "internal/helpers/xml/xml_text.h"
#include "internal/mapper/feed/feed_entries.h"
#include "internal/site.h"
#include "internal/services/handler/cached_page.h"
#include "internal/services/handler/public_pages.h"
#include "lib/sql/db.h"
#include "internal/interfaces/article_repository.h"

namespace handler {
namespace {

constexpr int64_t kFeedEntries = 20;
constexpr std::string_view kFeedKey = "feed";
constexpr std::string_view kTagFeedKey = "feedtag";
constexpr std::string_view kAtom = "application/atom+xml; charset=utf-8";

// What one feed says about itself, besides its entries.
struct FeedHead {
  std::string title;
  std::string id;
  std::string self;  // the feed's own address
  std::string page;  // the page it follows
};

// Atom wants the time the feed last changed: its newest entry's, or the
// time it was built when it has none.
std::string Updated(const std::vector<dto::FeedEntryDTO>& entries) {
  if (!entries.empty()) return entries.front().Published;
  return helpers::FormatDateTimeRFC3339(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

errors::Result<cache::NewPage> FeedPage(std::string own_key, FeedHead head, std::span<const models::Article> articles,
                                        std::string_view site, const mapper::PictureSourcesOf& sources_of) {
  auto entries = mapper::ConvertArticleModelsToFeedEntries(articles, site, sources_of);
  if (!entries) return errors::Fail(entries.error());
  cache::NewPage data(std::move(own_key));
  data.Set("feedTitle", std::move(head.title))
      .Set("feedID", std::move(head.id))
      .Set("feedURL", helpers::XmlText(head.self))
      .Set("pageURL", helpers::XmlText(head.page))
      .Set("updated", Updated(*entries))
      .Set("entries", std::move(*entries));
  return data;
}

}  // namespace

http::Handler FeedHandler(const PublicPages& pages, const PageCache& cache,
                          std::shared_ptr<const XmlDocuments> documents) {
  return [pages, cache, documents](http::Context& ctx) -> errors::Result<> {
    return ServeCached(
        ctx, cache, PageKey(kFeedKey, {}),
        [&]() -> errors::Result<cache::NewPage> {
          auto articles = pages.articles.GetNewest(ctx, kFeedEntries);
          if (!articles) return errors::Fail(articles.error());
          const std::string& site = pages.site_url;
          return FeedPage(std::string(kFeedKey),
                          {.title = std::string(site::kHeadTitle),
                           .id = mapper::FeedID("feed"),
                           .self = site + "/feed.xml",
                           .page = helpers::MainPageAddress(site)},
                          *articles, site, pages.picture_sources);
        },
        [&](const dto::PageData& data) { return documents->Render(ctx, "feed", data, kAtom); });
  };
}

http::Handler TagFeedHandler(const PublicPages& pages, const PageCache& cache,
                             std::shared_ptr<const XmlDocuments> documents) {
  return [pages, cache, documents](http::Context& ctx) -> errors::Result<> {
    std::string_view param = ctx.Params("tag");
    return ServeCached(
        ctx, cache, PageKey(kTagFeedKey, param),
        [&]() -> errors::Result<cache::NewPage> {
          auto found = pages.articles.GetNewestByTagURL(ctx, param, kFeedEntries);
          if (!found) return errors::Fail(found.error() == sql::ErrNoRows ? NotFound() : found.error());
          const models::Tag& tag = found->Tag;
          const std::string& site = pages.site_url;
          // Built from the stored tag alone, so every spelling shares one copy.
          return FeedPage(std::string(kTagFeedKey) + tag.URL,
                          {.title = helpers::XmlText(tag.Tag) + " — " + std::string(site::kHeadTitle),
                           .id = mapper::FeedID("tag/" + std::to_string(tag.ID)),
                           .self = helpers::TagFeedAddress(site, tag.URL),
                           .page = helpers::TagAddress(site, tag.URL)},
                          found->Articles, site, pages.picture_sources);
        },
        [&](const dto::PageData& data) { return documents->Render(ctx, "feed", data, kAtom); });
  };
}

}  // namespace handler

#include "internal/services/handler/article/article.h"

#include <algorithm>
#include <map>
#include <span>
#include <vector>

#include "internal/dto/view_fields.h"
#include "internal/helpers/address/address.h"
#include "internal/helpers/html/tag_balance.h"
#include "internal/helpers/outline/outline.h"
#include "internal/helpers/reading_time/reading_time.h"
#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/mapper/tag/tag_dto.h"
#include "internal/services/handler/article/onward.h"
#include "internal/services/handler/cached_page.h"
#include "internal/services/handler/heading.h"
#include "internal/mapper/article/text_pictures.h"
#include "internal/site.h"
#include "lib/sql/db.h"

namespace handler {
namespace {

// The previews at `positions`, as page records.
errors::Result<std::vector<dto::ArticlePreviewDTO>> PreviewsAt(std::span<const models::ArticlePreview> published,
                                                               std::span<const std::size_t> positions) {
  std::vector<models::ArticlePreview> chosen;
  chosen.reserve(positions.size());
  for (std::size_t at : positions) chosen.push_back(published[at]);
  return mapper::ConvertArticlePreviewModelsToDTO(chosen);
}

// Sets `key` to the preview at `position`, when there is one.
errors::Result<> SetNeighbour(cache::NewPage& data, std::string key, std::span<const models::ArticlePreview> published,
                              std::optional<std::size_t> position) {
  if (!position) return {};
  const std::size_t at[] = {*position};
  auto shown = PreviewsAt(published, at);
  if (!shown) return errors::Fail(shown.error());
  data.Set(std::move(key), std::move(shown->front()));
  return {};
}

// The article's own tags: from the tags of the published articles, or,
// for an unpublished article, read on their own.
errors::Result<std::vector<models::Tag>> OwnTags(const context::Context& ctx, const interfaces::ITagRepository& tags,
                                                 const models::Article& article,
                                                 const std::map<int64_t, std::vector<models::Tag>>& by_article) {
  if (auto found = by_article.find(article.ID); found != by_article.end()) return found->second;
  if (article.IsActive || article.ID == 0) return std::vector<models::Tag>{};
  return tags.GetByArticleID(ctx, article.ID);
}

}  // namespace

ArticlePageTools NewArticlePageTools(const PublicPages& pages) {
  return {std::make_shared<helpers::HighlightMemo>(), pages.picture_sizes, std::make_shared<LeftOutOnward>(),
          pages.picture_sources, pages.picture_alt};
}

errors::Result<cache::NewPage> BuildArticlePage(const context::Context& ctx, const PublicPages& pages,
                                                const models::Article& article, const ArticlePageTools& tools,
                                                std::optional<std::vector<models::Tag>> given_tags) {
  auto shown = mapper::ConvertArticleModelToDTO(article);
  if (!shown) return errors::Fail(shown.error());
  shown->ReadingMinutes = helpers::ReadingMinutes(article.Text);
  // Highlighted, closed and given its anchors as the page enters the cache,
  // not per request; what the text leaves open is closed at its end, so it
  // cannot take the sidebar and the footer in.
  shown->Text = helpers::OutlineArticle(helpers::CloseOpenTags(tools.highlight->Highlight(shown->Text))).html;
  shown->Text = mapper::OfferTextPictures(shown->Text, tools.picture_sources);
  mapper::AddImageSizes(*shown, tools.picture_sizes);
  // Share cards show the widest variant in the picture's own format, when
  // there is one; the page itself offers them all.
  std::string share_image = shown->Image;
  if (!shown->Image.empty() && tools.picture_sources) {
    if (std::optional<dto::PictureSources> sources = tools.picture_sources(shown->Image)) {
      if (!sources->Share.empty()) share_image = sources->Share;
    }
  }
  if (!shown->Image.empty() && tools.picture_alt) {
    auto alt = tools.picture_alt(ctx, shown->Image);
    if (!alt) return errors::Fail(alt.error());
    shown->ImageAlt = std::move(*alt);
  }
  mapper::AddImageSources(*shown, tools.picture_sources);

  auto tags = pages.tags.GetAllUsed(ctx);
  if (!tags) return errors::Fail(tags.error());
  auto sidebar_tags = mapper::ConvertTagModelsToDTO(*tags);

  const auto& articles = pages.articles;
  auto previews = articles.GetAllPreview(ctx);
  if (!previews) return errors::Fail(previews.error());
  auto tags_by_article = pages.tags.GetAllByPublishedArticle(ctx);
  if (!tags_by_article) return errors::Fail(tags_by_article.error());
  auto own_tags = given_tags ? errors::Result<std::vector<models::Tag>>(std::move(*given_tags))
                            : OwnTags(ctx, pages.tags, article, *tags_by_article);
  if (!own_tags) return errors::Fail(own_tags.error());
  shown->Tags = mapper::ConvertTagModelsToDTO(*own_tags);

  // The sidebar: the newest, this article among them when it is one of them.
  const std::size_t newest = std::min(previews->size(), kSidebarArticles);
  auto sidebar_articles =
      mapper::ConvertArticlePreviewModelsToDTO(std::span<const models::ArticlePreview>(*previews).first(newest));
  if (!sidebar_articles) return errors::Fail(sidebar_articles.error());
  mapper::AddImageSizes(*sidebar_articles, tools.picture_sizes);
  mapper::AddSidebarImageSources(*sidebar_articles, tools.picture_sources);

  // Ways onward, chosen over the published articles whose time can be read.
  // Only the chosen ones are converted.
  tools.left_out->LeaveOutUnreadable(*previews);
  models::ArticlePreview self;
  self.ID = article.ID;
  self.URL = article.URL;
  self.PublishTime = article.PublishTime;
  std::map<int64_t, std::vector<models::Tag>> tags_with_own = std::move(*tags_by_article);
  tags_with_own[article.ID] = std::move(*own_tags);
  auto related = PreviewsAt(*previews, RelatedArticles(self, *previews, tags_with_own));
  if (!related) return errors::Fail(related.error());

  // Built from the stored rows alone, never from the request, so every
  // spelling that finds this article shares one copy.
  const std::string& site = pages.site_url;
  cache::NewPage data("article" + article.URL);
  const PreviousAndNext neighbours = NeighboursOf(self, *previews);
  if (auto set = SetNeighbour(data, "previousArticle", *previews, neighbours.previous); !set)
    return errors::Fail(set.error());
  if (auto set = SetNeighbour(data, "nextArticle", *previews, neighbours.next); !set) return errors::Fail(set.error());
  data.Set("neighbours", neighbours.previous.has_value() || neighbours.next.has_value());
  if (!share_image.empty()) data.Set("imageURL", helpers::AbsoluteAddress(site, share_image));
  data.Set("title", shown->Title)
      .Set("siteURL", site)
      .Set("canonicalURL", helpers::ArticleAddress(site, article.URL));
  data.Set("headTitle", site::kHeadTitle)
      .Set("headDescription", shown->MetaDescription)
      .Set("headKeywords", shown->MetaKeywords)
      .Set("pageTitle", HeadingAfterBreak("Статья", shown->Title))
      .Set("article", std::move(*shown))
      .Set("relatedArticles", std::move(*related))
      .Set("sidebarArticles", std::move(*sidebar_articles))
      .Set("sidebarTags", std::move(sidebar_tags));
  return data;
}

http::Handler ArticleHandler(const PublicPages& pages, const PageCache& cache) {
  ArticlePageTools tools = NewArticlePageTools(pages);
  return [pages, cache, tools](http::Context& ctx) -> errors::Result<> {
    std::string_view param = ctx.Params("article");
    PageKey key("article", param);
    return RenderCached(ctx, cache, key, "article", [&]() -> errors::Result<cache::NewPage> {
      auto article = pages.articles.GetByURL(ctx, param);
      if (!article) return errors::Fail(article.error() == sql::ErrNoRows ? NotFound() : article.error());
      if (!article->IsActive) return errors::Fail(NotFound());  // unpublished reads as missing
      return BuildArticlePage(ctx, pages, *article, tools);
    });
  };
}

}  // namespace handler

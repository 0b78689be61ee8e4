#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "internal/helpers/highlight/memo.h"
#include "internal/mapper/article/article_dto.h"
#include "internal/models/article.h"
#include "internal/models/tag.h"
#include "internal/services/cache/new_page.h"
#include "internal/services/handler/article/left_out.h"
#include "internal/services/handler/public_pages.h"
#include "internal/services/media/picture_alt.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"
#include "lib/http/handler.h"

namespace handler {

struct PageCache;

// What building an article page needs beyond its stores, made once per
// handler: it outlives page cache flushes.
struct ArticlePageTools {
  // An article not edited since is not highlighted again when its page is
  // built anew.
  std::shared_ptr<helpers::HighlightMemo> highlight;
  mapper::PictureSizeOf picture_sizes;
  std::shared_ptr<LeftOutOnward> left_out;
  mapper::PictureSourcesOf picture_sources{};
  media::PictureAltOf picture_alt{};
};
ArticlePageTools NewArticlePageTools(const PublicPages& pages);

// The data of the article page for `article`, as stored or about to be: the
// text highlighted, closed, with heading anchors and contents, its tags and
// reading time; related articles, the previous and the next one; the
// newest articles and the used tags in the sidebar. Reads the used tags,
// the published previews and the tags of the published articles, and for an
// unpublished article with an id its own tags. Fails when the time of the
// article or of one of the sidebar's articles cannot be read; a way onward
// to an article whose time cannot be read is left out instead. `own_tags`,
// when given, are shown as the article's instead (an unsaved form's choice).
errors::Result<cache::NewPage> BuildArticlePage(const context::Context& ctx, const PublicPages& pages,
                                                const models::Article& article, const ArticlePageTools& tools,
                                                std::optional<std::vector<models::Tag>> own_tags = std::nullopt);

// GET /article/:article: one published article, the ways onward from it,
// and the sidebar.
http::Handler ArticleHandler(const PublicPages& pages, const PageCache& cache);

}  // namespace handler

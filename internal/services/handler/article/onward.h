#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "internal/models/article.h"
#include "internal/models/tag.h"

// Where a reader goes after an article: the choices of the article page,
// made over the published articles when its page data is built. Positions
// are indices into `published`, the store's list of published previews.
namespace handler {

inline constexpr std::size_t kRelatedArticles = 3;
// The sidebar's: the newest published, the article being read among them
// when it is one of those.
inline constexpr std::size_t kSidebarArticles = 3;

// The published articles that share tags with `article`, most shared tags
// first, then newest (by publication time, then by id), at most `limit`;
// the article itself never.
std::vector<std::size_t> RelatedArticles(const models::ArticlePreview& article,
                                         std::span<const models::ArticlePreview> published,
                                         const std::map<int64_t, std::vector<models::Tag>>& tags_by_article,
                                         std::size_t limit = kRelatedArticles);

struct PreviousAndNext {
  std::optional<std::size_t> previous;  // published just before the article
  std::optional<std::size_t> next;      // published just after it
};

// The neighbours of `article` in publication order; articles published at
// the same second are ordered by id. The article need not be among them.
PreviousAndNext NeighboursOf(const models::ArticlePreview& article,
                             std::span<const models::ArticlePreview> published);

}  // namespace handler

#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "internal/dto/feed.h"
#include "internal/models/article.h"
#include "lib/errors/error.h"

namespace mapper {

// The feed entries of whole articles, in their order, with addresses under
// `site`. All or nothing: the first unreadable publication time fails the
// whole list with that article's error.
errors::Result<std::vector<dto::FeedEntryDTO>> ConvertArticleModelsToFeedEntries(
    std::span<const models::Article> articles, std::string_view site);

// The feed's own identifier and those of its entries, "tag:" URIs under the
// site's domain: they stay when an article is renamed or the site moves.
std::string FeedID(std::string_view specific);

}  // namespace mapper

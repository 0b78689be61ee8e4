#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "internal/dto/feed.h"
#include "internal/mapper/article/article_dto.h"
#include "internal/models/article.h"
#include "lib/errors/error.h"

namespace mapper {

// The feed entries of whole articles, in their order, with addresses under
// `site`. All or nothing: the first unreadable publication time fails the
// whole list with that article's error. The uploaded pictures of the texts
// that have a 1600 variant in their own format are shown in it.
errors::Result<std::vector<dto::FeedEntryDTO>> ConvertArticleModelsToFeedEntries(
    std::span<const models::Article> articles, std::string_view site, const PictureSourcesOf& sources_of = {});

// The feed's own identifier and those of its entries, "tag:" URIs under the
// site's domain: they stay when an article is renamed or the site moves.
std::string FeedID(std::string_view specific);

}  // namespace mapper

#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "internal/dto/article.h"
#include "internal/models/article.h"
#include "internal/models/tag.h"

namespace mapper {

// Sets each preview's tags from the tags of the articles, keyed by article
// id; a preview without an entry keeps none.
void AddTags(std::span<dto::ArticlePreviewDTO> previews,
             const std::map<int64_t, std::vector<models::Tag>>& tags_by_article);

// Sets each preview's reading time from its article's stored text; a
// preview whose text is not among `texts` keeps 0, which shows nothing.
void AddReadingMinutes(std::span<dto::ArticlePreviewDTO> previews, std::span<const models::ArticleText> texts);

}  // namespace mapper

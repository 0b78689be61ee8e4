#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "internal/dto/feed.h"
#include "internal/models/published.h"
#include "lib/errors/error.h"

namespace mapper {

// The sitemap under `site`: the main page first, last changed with its
// newest article, then the pages in their order. The first unreadable time
// fails the whole list with its error.
errors::Result<std::vector<dto::SitemapURLDTO>> ConvertPublishedPagesToSitemap(
    std::span<const models::PublishedPage> pages, std::string_view site);

}  // namespace mapper

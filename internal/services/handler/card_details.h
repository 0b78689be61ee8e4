#pragma once

#include <span>

#include "internal/dto/article.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace interfaces {
class IArticleRepository;
class ITagRepository;
}  // namespace interfaces

namespace handler {

// Gives the cards of a list page their tags and reading times: two reads,
// the tags of the published articles and the texts of the cards' articles,
// run inside the page's build (the same hand-over as its other statements).
errors::Result<> AddCardDetails(const context::Context& ctx, const interfaces::IArticleRepository& articles,
                                const interfaces::ITagRepository& tags, std::span<dto::ArticlePreviewDTO> cards);

}  // namespace handler

#pragma once

#include <span>

#include "internal/dto/article.h"
#include "internal/interfaces/app.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace handler {

// Gives the cards of a list page their tags and reading times: two reads,
// the tags of the published articles and the texts of the cards' articles,
// run inside the page's build (the same hand-over as its other statements).
errors::Result<> AddCardDetails(const context::Context& ctx, const interfaces::IApp& app,
                                std::span<dto::ArticlePreviewDTO> cards);

}  // namespace handler

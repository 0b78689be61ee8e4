#pragma once

#include <string_view>
#include <vector>

#include "internal/models/article.h"
#include "internal/models/tag.h"
#include "internal/services/federation/documents.h"
#include "lib/errors/error.h"

namespace federation {

// What the ActivityStreams object of a published article shows, from its
// stored record, its HTML text and its tags, with addresses under `site`.
// Fails when its publication time cannot be read.
errors::Result<ArticleFacts> ArticleFactsOf(std::string_view site, const models::ArticlePreview& article,
                                            std::string_view text, const std::vector<models::Tag>& tags);
errors::Result<ArticleFacts> ArticleFactsOf(std::string_view site, const models::Article& article,
                                            const std::vector<models::Tag>& tags);

// The media type a picture's address names by its extension; empty when it
// names none the site uses.
std::string_view PictureType(std::string_view address);

}  // namespace federation

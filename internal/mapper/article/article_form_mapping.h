#pragma once

#include <span>

#include "internal/models/article.h"
#include "internal/models/article_form.h"
#include "internal/models/tag.h"
#include "lib/errors/error.h"

namespace mapper {

// The edit form of a stored article: its date alone ("YYYY-MM-DD"), its tags
// checked. Fails when the stored publication time cannot be read.
errors::Result<models::ArticleForm> ConvertArticleModelToForm(models::Article a, std::span<const models::Tag> tags);

// The article a posted form describes; an empty optional text is stored as
// NULL. Tags are not part of it: the handlers link them.
models::Article ConvertArticleFormToModel(models::ArticleForm f);

}  // namespace mapper

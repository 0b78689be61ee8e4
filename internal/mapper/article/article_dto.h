#pragma once

#include <span>
#include <vector>

#include "internal/dto/article.h"
#include "internal/models/article.h"
#include "lib/errors/error.h"

namespace mapper {

// The page record of a stored article; fails when its publication time
// cannot be read.
errors::Result<dto::ArticleDTO> ConvertArticleModelToDTO(const models::Article& article);

// All or nothing: the first unreadable publication time fails the whole list
// with that article's error.
errors::Result<std::vector<dto::ArticleDTO>> ConvertArticleModelsToDTO(std::span<const models::Article> articles);
errors::Result<std::vector<dto::ArticlePreviewDTO>> ConvertArticlePreviewModelsToDTO(
    std::span<const models::ArticlePreview> previews);

}  // namespace mapper

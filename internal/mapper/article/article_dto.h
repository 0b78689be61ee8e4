#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "internal/dto/article.h"
#include "internal/models/article.h"
#include "lib/errors/error.h"
#include "lib/picture/picture.h"

namespace mapper {

// The page record of a stored article; fails when its publication time
// cannot be read.
errors::Result<dto::ArticleDTO> ConvertArticleModelToDTO(const models::Article& article);

// All or nothing: the first unreadable publication time fails the whole list
// with that article's error.
errors::Result<std::vector<dto::ArticleDTO>> ConvertArticleModelsToDTO(std::span<const models::Article> articles);
errors::Result<std::vector<dto::ArticlePreviewDTO>> ConvertArticlePreviewModelsToDTO(
    std::span<const models::ArticlePreview> previews);

// The width and height of the picture at an address, when the blog knows
// them (an uploaded picture); none otherwise.
using PictureSizeOf = std::function<std::optional<picture::Size>(std::string_view address)>;

// Sets ImageWidth and ImageHeight of the records whose picture `size_of`
// knows; the others keep 0, and records without a picture are not asked about.
void AddImageSizes(dto::ArticleDTO& article, const PictureSizeOf& size_of);
void AddImageSizes(std::span<dto::ArticlePreviewDTO> previews, const PictureSizeOf& size_of);

// The variants of the picture at an address, when it is an uploaded picture
// that has them; none otherwise.
using PictureSourcesOf = std::function<std::optional<dto::PictureSources>(std::string_view address)>;

// Sets ImagePicture of the records whose picture has variants, and their
// ImageWidth and ImageHeight to the widest variant's (upright); the others
// keep them as they are, and so are shown as before. Previews are taken as
// the cards of a grid, in its order.
void AddImageSources(dto::ArticleDTO& article, const PictureSourcesOf& sources_of);
void AddImageSources(std::span<dto::ArticlePreviewDTO> previews, const PictureSourcesOf& sources_of);
// The same for the small pictures of the sidebar's list: all below the
// first screen on a phone, none the first a reader sees.
void AddSidebarImageSources(std::span<dto::ArticlePreviewDTO> previews, const PictureSourcesOf& sources_of);

}  // namespace mapper

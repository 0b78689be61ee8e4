#pragma once

#include <string>

#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/mapper/article/article_dto.h"
#include "internal/services/media/picture_alt.h"

namespace handler {

// What the public pages are built from: the stores they read, the site's
// address and where the uploaded pictures' sizes, variants and alt texts
// are found.
// Resolved once, when the routes are built; each handler keeps a copy.
struct PublicPages {
  const interfaces::IArticleRepository& articles;
  const interfaces::ITagRepository& tags;
  std::string site_url;
  mapper::PictureSizeOf picture_sizes;
  mapper::PictureSourcesOf picture_sources;
  media::PictureAltOf picture_alt;
};

}  // namespace handler

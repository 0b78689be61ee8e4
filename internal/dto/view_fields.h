#pragma once

// The fields of the page records that templates read by name. Include this
// wherever a page record is put into a PageData.

#include "internal/dto/article.h"
#include "internal/dto/tag.h"
#include "lib/view/value.h"

template <>
struct view::Fields<dto::ArticleDTO> {
  static constexpr auto table = view::FieldTable{
      view::Field{"ID", &dto::ArticleDTO::ID},
      view::Field{"URL", &dto::ArticleDTO::URL},
      view::Field{"Title", &dto::ArticleDTO::Title},
      view::Field{"PublishTime", &dto::ArticleDTO::PublishTime},
      view::Field{"Text", &dto::ArticleDTO::Text},
      view::Field{"Image", &dto::ArticleDTO::Image},
      view::Field{"MetaKeywords", &dto::ArticleDTO::MetaKeywords},
      view::Field{"MetaDescription", &dto::ArticleDTO::MetaDescription},
  };
};

template <>
struct view::Fields<dto::ArticlePreviewDTO> {
  static constexpr auto table = view::FieldTable{
      view::Field{"ID", &dto::ArticlePreviewDTO::ID},
      view::Field{"URL", &dto::ArticlePreviewDTO::URL},
      view::Field{"Title", &dto::ArticlePreviewDTO::Title},
      view::Field{"PublishTime", &dto::ArticlePreviewDTO::PublishTime},
      view::Field{"PreviewText", &dto::ArticlePreviewDTO::PreviewText},
      view::Field{"Image", &dto::ArticlePreviewDTO::Image},
  };
};

template <>
struct view::Fields<dto::TagDTO> {
  static constexpr auto table = view::FieldTable{
      view::Field{"ID", &dto::TagDTO::ID},
      view::Field{"URL", &dto::TagDTO::URL},
      view::Field{"Tag", &dto::TagDTO::Tag},
  };
};

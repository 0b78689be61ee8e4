#pragma once

// The fields of the page records that templates read by name. Include this
// wherever a page record is put into a PageData.

#include "internal/dto/article.h"
#include "internal/dto/feed.h"
#include "internal/dto/media.h"
#include "internal/dto/tag.h"
#include "lib/view/value.h"

template <>
struct record::Fields<dto::ArticleDTO> {
  static constexpr auto table = record::FieldTable{
      record::Field{"ID", &dto::ArticleDTO::ID},
      record::Field{"URL", &dto::ArticleDTO::URL},
      record::Field{"Title", &dto::ArticleDTO::Title},
      record::Field{"PublishTime", &dto::ArticleDTO::PublishTime},
      record::Field{"Text", &dto::ArticleDTO::Text},
      record::Field{"Image", &dto::ArticleDTO::Image},
      record::Field{"MetaKeywords", &dto::ArticleDTO::MetaKeywords},
      record::Field{"MetaDescription", &dto::ArticleDTO::MetaDescription},
      record::Field{"PublishDate", &dto::ArticleDTO::PublishDate},
      record::Field{"PublishDateTime", &dto::ArticleDTO::PublishDateTime},
      record::Field{"ImageWidth", &dto::ArticleDTO::ImageWidth},
      record::Field{"ImageHeight", &dto::ArticleDTO::ImageHeight},
      record::Field{"Tags", &dto::ArticleDTO::Tags},
      record::Field{"ReadingMinutes", &dto::ArticleDTO::ReadingMinutes},
      record::Field{"ImagePicture", &dto::ArticleDTO::ImagePicture},
      record::Field{"ImageAlt", &dto::ArticleDTO::ImageAlt},
  };
};

template <>
struct record::Fields<dto::ArticlePreviewDTO> {
  static constexpr auto table = record::FieldTable{
      record::Field{"ID", &dto::ArticlePreviewDTO::ID},
      record::Field{"URL", &dto::ArticlePreviewDTO::URL},
      record::Field{"Title", &dto::ArticlePreviewDTO::Title},
      record::Field{"PublishTime", &dto::ArticlePreviewDTO::PublishTime},
      record::Field{"PreviewText", &dto::ArticlePreviewDTO::PreviewText},
      record::Field{"Image", &dto::ArticlePreviewDTO::Image},
      record::Field{"PublishDate", &dto::ArticlePreviewDTO::PublishDate},
      record::Field{"ImageWidth", &dto::ArticlePreviewDTO::ImageWidth},
      record::Field{"ImageHeight", &dto::ArticlePreviewDTO::ImageHeight},
      record::Field{"Tags", &dto::ArticlePreviewDTO::Tags},
      record::Field{"ReadingMinutes", &dto::ArticlePreviewDTO::ReadingMinutes},
      record::Field{"ImagePicture", &dto::ArticlePreviewDTO::ImagePicture},
  };
};

template <>
struct record::Fields<dto::TagDTO> {
  static constexpr auto table = record::FieldTable{
      record::Field{"ID", &dto::TagDTO::ID},
      record::Field{"URL", &dto::TagDTO::URL},
      record::Field{"Tag", &dto::TagDTO::Tag},
  };
};

template <>
struct record::Fields<dto::MediaVariantDTO> {
  static constexpr auto table = record::FieldTable{
      record::Field{"URL", &dto::MediaVariantDTO::URL},
      record::Field{"Format", &dto::MediaVariantDTO::Format},
      record::Field{"Width", &dto::MediaVariantDTO::Width},
      record::Field{"Height", &dto::MediaVariantDTO::Height},
      record::Field{"SizeText", &dto::MediaVariantDTO::SizeText},
  };
};

template <>
struct record::Fields<dto::MediaPictureDTO> {
  static constexpr auto table = record::FieldTable{
      record::Field{"Name", &dto::MediaPictureDTO::Name},
      record::Field{"URL", &dto::MediaPictureDTO::URL},
      record::Field{"Width", &dto::MediaPictureDTO::Width},
      record::Field{"Height", &dto::MediaPictureDTO::Height},
      record::Field{"Bytes", &dto::MediaPictureDTO::Bytes},
      record::Field{"SizeText", &dto::MediaPictureDTO::SizeText},
      record::Field{"Added", &dto::MediaPictureDTO::Added},
      record::Field{"Variants", &dto::MediaPictureDTO::Variants},
      record::Field{"Alt", &dto::MediaPictureDTO::Alt},
      record::Field{"AltError", &dto::MediaPictureDTO::AltError},
  };
};

template <>
struct record::Fields<dto::FeedEntryDTO> {
  static constexpr auto table = record::FieldTable{
      record::Field{"ID", &dto::FeedEntryDTO::ID},
      record::Field{"URL", &dto::FeedEntryDTO::URL},
      record::Field{"Title", &dto::FeedEntryDTO::Title},
      record::Field{"Published", &dto::FeedEntryDTO::Published},
      record::Field{"Summary", &dto::FeedEntryDTO::Summary},
      record::Field{"Content", &dto::FeedEntryDTO::Content},
  };
};

template <>
struct record::Fields<dto::SitemapURLDTO> {
  static constexpr auto table = record::FieldTable{
      record::Field{"Loc", &dto::SitemapURLDTO::Loc},
      record::Field{"LastMod", &dto::SitemapURLDTO::LastMod},
  };
};

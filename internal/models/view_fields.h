#pragma once

// The fields of the form records that templates read by name. Include this
// wherever a form record is put into a PageData.

#include "internal/models/article_form.h"
#include "internal/models/tag_form.h"
#include "lib/view/value.h"

template <>
struct view::Fields<models::ArticleForm> {
  static constexpr auto table = view::FieldTable{
      view::Field{"ID", &models::ArticleForm::ID},
      view::Field{"Title", &models::ArticleForm::Title},
      view::Field{"Image", &models::ArticleForm::Image},
      view::Field{"URL", &models::ArticleForm::URL},
      view::Field{"Text", &models::ArticleForm::Text},
      view::Field{"PreviewText", &models::ArticleForm::PreviewText},
      view::Field{"MetaKeywords", &models::ArticleForm::MetaKeywords},
      view::Field{"MetaDescription", &models::ArticleForm::MetaDescription},
      view::Field{"IsActive", &models::ArticleForm::IsActive},
      view::Field{"PublishTime", &models::ArticleForm::PublishTime},
      view::Field{"Tags", &models::ArticleForm::Tags},
      view::Field{"ActiveTags", &models::ArticleForm::ActiveTags},
  };
};

template <>
struct view::Fields<models::TagForm> {
  static constexpr auto table = view::FieldTable{
      view::Field{"ID", &models::TagForm::ID},
      view::Field{"Tag", &models::TagForm::Tag},
      view::Field{"URL", &models::TagForm::URL},
  };
};

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lib/record/fields.h"

namespace models {

// The article form of the administration area, as posted and as shown.
struct ArticleForm {
  int64_t ID = 0;
  std::string Title;
  std::string Image;
  std::string URL;
  std::string Text;
  std::string PreviewText;
  std::string MetaKeywords;
  std::string MetaDescription;
  bool IsActive = false;
  std::string PublishTime;  // "YYYY-MM-DD", the value of a date input
  std::vector<std::string> Tags;       // posted tag ids, in posted order
  std::map<int64_t, bool> ActiveTags;  // tag ids shown as checked
};

}  // namespace models

// Field order is the order in which validation reports; ID has no posted
// name and is matched by its own; ActiveTags is never posted.
template <>
struct record::Fields<models::ArticleForm> {
  using F = models::ArticleForm;
  static constexpr std::string_view name = "ArticleForm";
  static constexpr auto table = record::FieldTable{
      record::Field{"ID", &F::ID},
      record::Field{"Title", &F::Title, "title", "required,max=255"},
      record::Field{"Image", &F::Image, "image", "uri,max=255"},
      record::Field{"URL", &F::URL, "url", "required,max=255"},
      record::Field{"Text", &F::Text, "text", "required"},
      record::Field{"PreviewText", &F::PreviewText, "preview_text", "max=255"},
      record::Field{"MetaKeywords", &F::MetaKeywords, "meta_keywords", "max=255"},
      record::Field{"MetaDescription", &F::MetaDescription, "meta_description", "max=255"},
      record::Field{"IsActive", &F::IsActive, "is_active"},
      record::Field{"PublishTime", &F::PublishTime, "publish_time", "required"},
      record::Field{"Tags", &F::Tags, "tag"},
      record::Field{"ActiveTags", &F::ActiveTags, record::kNotPosted},
  };
};

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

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

// The key each field is posted under, in field order. ID has no posted name
// and is matched by its own; ActiveTags is never posted.
inline constexpr auto kArticleFormPostedNames = std::tuple{
    std::pair{std::string_view{"ID"}, &ArticleForm::ID},
    std::pair{std::string_view{"title"}, &ArticleForm::Title},
    std::pair{std::string_view{"image"}, &ArticleForm::Image},
    std::pair{std::string_view{"url"}, &ArticleForm::URL},
    std::pair{std::string_view{"text"}, &ArticleForm::Text},
    std::pair{std::string_view{"preview_text"}, &ArticleForm::PreviewText},
    std::pair{std::string_view{"meta_keywords"}, &ArticleForm::MetaKeywords},
    std::pair{std::string_view{"meta_description"}, &ArticleForm::MetaDescription},
    std::pair{std::string_view{"is_active"}, &ArticleForm::IsActive},
    std::pair{std::string_view{"publish_time"}, &ArticleForm::PublishTime},
    std::pair{std::string_view{"tag"}, &ArticleForm::Tags},
};

}  // namespace models

#pragma once

#include <cstdint>
#include <string>

namespace dto {

// One article as its own page and the administrative list show it.
struct ArticleDTO {
  int64_t ID = 0;
  std::string URL;
  std::string Title;
  std::string PublishTime;  // Russian date text, "5 марта 2021"
  std::string Text;
  std::string Image;
  std::string MetaKeywords;
  std::string MetaDescription;

  friend bool operator==(const ArticleDTO&, const ArticleDTO&) = default;
};

// One article in a list.
struct ArticlePreviewDTO {
  int64_t ID = 0;
  std::string URL;
  std::string Title;
  std::string PublishTime;  // Russian date text
  std::string PreviewText;
  std::string Image;

  friend bool operator==(const ArticlePreviewDTO&, const ArticlePreviewDTO&) = default;
};

}  // namespace dto

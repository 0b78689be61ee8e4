#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/dto/tag.h"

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
  // Defaulted, so that records listed by position without them stay warning-free.
  std::string PublishDate{};      // "2021-03-05", for <time datetime>
  std::string PublishDateTime{};  // "2021-03-05T14:07:09Z", for structured data
  // The picture's own size when it is one of the uploaded pictures; 0 when
  // it is not (the templates then print their usual size).
  int64_t ImageWidth{};
  int64_t ImageHeight{};
  std::vector<TagDTO> Tags{};  // by name
  int64_t ReadingMinutes{};    // 0 when not counted (nothing is shown)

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
  std::string PublishDate{};  // "2021-03-05", for <time datetime>
  int64_t ImageWidth{};       // as in ArticleDTO
  int64_t ImageHeight{};
  std::vector<TagDTO> Tags{};  // as in ArticleDTO
  int64_t ReadingMinutes{};

  friend bool operator==(const ArticlePreviewDTO&, const ArticlePreviewDTO&) = default;
};

}  // namespace dto

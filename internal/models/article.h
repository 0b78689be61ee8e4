#pragma once

#include <cstdint>
#include <string>

#include "internal/models/null_string.h"

namespace models {

// One whole article as stored in `article`.
struct Article {
  int64_t ID = 0;
  std::string URL;
  std::string Title;
  std::string PublishTime;  // "YYYY-MM-DD HH:MM:SS" as the database renders DATETIME
  std::string Text;
  NullString PreviewText;
  bool IsActive = false;
  NullString Image;
  NullString MetaKeywords;
  NullString MetaDescription;

  friend bool operator==(const Article&, const Article&) = default;
};

// The part of an article that lists show.
struct ArticlePreview {
  int64_t ID = 0;
  std::string URL;
  std::string Title;
  std::string PublishTime;
  NullString PreviewText;
  NullString Image;

  friend bool operator==(const ArticlePreview&, const ArticlePreview&) = default;
};

// A published article's stored text, for what the lists count over it.
struct ArticleText {
  int64_t ID = 0;
  std::string Text;

  friend bool operator==(const ArticleText&, const ArticleText&) = default;
};

}  // namespace models

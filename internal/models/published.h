#pragma once

#include <string>
#include <vector>

#include "internal/models/article.h"
#include "internal/models/tag.h"

namespace models {

// A tag with some of its published articles, whole, newest first.
struct TagArticles {
  models::Tag Tag;
  std::vector<Article> Articles;

  friend bool operator==(const TagArticles&, const TagArticles&) = default;
};

// A public page a reader can reach from the site's own links.
struct PublishedPage {
  enum class PageKind { Article, Tag };

  PageKind Kind = PageKind::Article;
  std::string URL;
  // For an article its publication time; for a tag that of its newest
  // published article. "YYYY-MM-DD HH:MM:SS".
  std::string PublishTime;

  friend bool operator==(const PublishedPage&, const PublishedPage&) = default;
};

}  // namespace models

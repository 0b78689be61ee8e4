#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace interfaces {

// What an article was written in, when not in HTML: the table article_source
// (sql/article_source.sql) keeps the source beside the HTML stored in the
// article's `text`.
struct ArticleSource {
  std::string format;  // "markdown"
  std::string source;
};

class IArticleSourceRepository {
 public:
  virtual ~IArticleSourceRepository() = default;
  // Whether the table was there at start-up; without it articles are HTML.
  virtual bool Available() const = 0;
  virtual errors::Result<std::optional<ArticleSource>> GetByArticleID(const context::Context& ctx,
                                                                      int64_t articleID) const = 0;
  // Stores the source, or forgets it (none: the article is HTML).
  virtual errors::Result<> Set(const context::Context& ctx, int64_t articleID,
                               const std::optional<ArticleSource>& source) const = 0;
};

}  // namespace interfaces

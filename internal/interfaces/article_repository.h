#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "internal/models/article.h"
#include "internal/models/published.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace interfaces {

// The articles. Lists come newest first; the single reads give
// sql::ErrNoRows when nothing matches.
class IArticleRepository {
 public:
  virtual ~IArticleRepository() = default;
  // Stores a new article and returns its identifier; the record's ID is not sent.
  virtual errors::Result<int64_t> Add(const context::Context& ctx, const models::Article& article) const = 0;
  // Every article, published or not.
  virtual errors::Result<std::vector<models::Article>> GetAll(const context::Context& ctx) const = 0;
  // The published articles.
  virtual errors::Result<std::vector<models::ArticlePreview>> GetAllPreview(const context::Context& ctx) const = 0;
  virtual errors::Result<models::Article> GetByID(const context::Context& ctx, int64_t id) const = 0;
  virtual errors::Result<models::Article> GetByURL(const context::Context& ctx, std::string_view url) const = 0;
  // The published articles that carry the tag.
  virtual errors::Result<std::vector<models::ArticlePreview>> GetPreviewByTagID(const context::Context& ctx,
                                                                                int64_t tagID) const = 0;
  virtual errors::Result<> Update(const context::Context& ctx, const models::Article& article) const = 0;
  // The newest published articles, whole, at most `limit`.
  virtual errors::Result<std::vector<models::Article>> GetNewest(const context::Context& ctx, int64_t limit) const = 0;
  // The tag with this URL and its newest published articles, whole, at most
  // `limit`; sql::ErrNoRows when no tag has the URL.
  virtual errors::Result<models::TagArticles> GetNewestByTagURL(const context::Context& ctx, std::string_view url,
                                                                int64_t limit) const = 0;
  // Every published article and every tag a published article carries, with
  // their times: articles newest first, then tags by newest article.
  virtual errors::Result<std::vector<models::PublishedPage>> GetPublishedPages(const context::Context& ctx) const = 0;
  // The stored texts of those of `ids` that are published, in no particular
  // order; no statement runs for no ids.
  virtual errors::Result<std::vector<models::ArticleText>> GetPublishedTexts(const context::Context& ctx,
                                                                             std::span<const int64_t> ids) const = 0;
};

}  // namespace interfaces

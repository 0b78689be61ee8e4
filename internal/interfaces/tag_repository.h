#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "internal/models/tag.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace interfaces {

// The tags. Lists come in the database's order; the single reads give
// sql::ErrNoRows when nothing matches.
class ITagRepository {
 public:
  virtual ~ITagRepository() = default;
  // Stores a new tag; the record's ID is not sent.
  virtual errors::Result<> Add(const context::Context& ctx, const models::Tag& tag) const = 0;
  // Removes the tag, even while articles carry it.
  virtual errors::Result<> Delete(const context::Context& ctx, int64_t id) const = 0;
  virtual errors::Result<std::vector<models::Tag>> GetAll(const context::Context& ctx) const = 0;
  // The tags of published articles, each once.
  virtual errors::Result<std::vector<models::Tag>> GetAllUsed(const context::Context& ctx) const = 0;
  // The tags of one article, published or not.
  virtual errors::Result<std::vector<models::Tag>> GetByArticleID(const context::Context& ctx,
                                                                 int64_t articleID) const = 0;
  // The tags of every article that has any, keyed by the article's id, each
  // article's tags once and by name; one read for a whole list of articles.
  virtual errors::Result<std::map<int64_t, std::vector<models::Tag>>> GetAllByArticle(
      const context::Context& ctx) const = 0;
  // The same for the published articles alone.
  virtual errors::Result<std::map<int64_t, std::vector<models::Tag>>> GetAllByPublishedArticle(
      const context::Context& ctx) const = 0;
  virtual errors::Result<models::Tag> GetByID(const context::Context& ctx, int64_t id) const = 0;
  virtual errors::Result<models::Tag> GetByURL(const context::Context& ctx, std::string_view url) const = 0;
  // Whether any article, published or not, carries the tag.
  virtual errors::Result<bool> IsUsed(const context::Context& ctx, int64_t id) const = 0;
  virtual errors::Result<> Update(const context::Context& ctx, const models::Tag& tag) const = 0;
};

}  // namespace interfaces

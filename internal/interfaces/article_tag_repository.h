#pragma once

#include <cstdint>
#include <span>

#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace interfaces {

// The links between articles and tags. An empty list of tags sends nothing.
class IArticleTagRepository {
 public:
  virtual ~IArticleTagRepository() = default;
  // Attaches the tags to the article, one link per identifier given.
  virtual errors::Result<> Add(const context::Context& ctx, int64_t articleID,
                               std::span<const int64_t> tagIDs) const = 0;
  // Detaches the tags from the article.
  virtual errors::Result<> Delete(const context::Context& ctx, int64_t articleID,
                                  std::span<const int64_t> tagIDs) const = 0;
};

}  // namespace interfaces

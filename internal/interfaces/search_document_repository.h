#pragma once

#include <vector>

#include "internal/models/search_document.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace interfaces {

// The published articles as the search index reads them.
class ISearchDocumentRepository {
 public:
  virtual ~ISearchDocumentRepository() = default;
  // Every published article with its tags, newest first, in one statement.
  virtual errors::Result<std::vector<models::SearchDocument>> GetPublished(const context::Context& ctx) const = 0;
};

}  // namespace interfaces

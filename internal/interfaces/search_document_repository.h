#pragma once

#include <cstdint>
#include <vector>

#include "internal/models/search_document.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace interfaces {

// The articles touched by the changes logged after a position of the change
// log, and the position after them.
struct SearchChanges {
  int64_t position = 0;
  std::vector<int64_t> articles;               // touched, ascending, each once
  std::vector<models::SearchDocument> published;  // the published ones among them and among
                                                  // the articles of touched tags
};

// The published articles as the search index reads them.
class ISearchDocumentRepository {
 public:
  virtual ~ISearchDocumentRepository() = default;
  // Every published article with its tags, newest first, in one statement.
  virtual errors::Result<std::vector<models::SearchDocument>> GetPublished(const context::Context& ctx) const = 0;

  // Whether the change log (sql/triggers/search_change.sql) is there; without it the
  // two operations below give nothing.
  virtual bool ChangeLogAvailable() const = 0;
  // The change log's last position: read before GetPublished, the changes
  // after it are those GetPublished may not have seen.
  virtual errors::Result<int64_t> GetChangePosition(const context::Context& ctx) const = 0;
  // What changed after `position`: one statement when nothing did, two
  // otherwise.
  virtual errors::Result<SearchChanges> GetChangedAfter(const context::Context& ctx, int64_t position) const = 0;
};

}  // namespace interfaces

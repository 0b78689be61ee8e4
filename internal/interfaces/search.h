#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "internal/dto/search.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"
#include "lib/search/search.h"

namespace interfaces {

inline constexpr std::size_t kSearchResultsPerPage = 10;

// One page of a search's results.
struct SearchOutcome {
  search::QueryStatus status = search::QueryStatus::kEmpty;
  std::size_t total = 0;  // articles found, on every page
  std::vector<dto::SearchResultDTO> results;
};

// Full-text search over the published articles.
class ISearch {
 public:
  virtual ~ISearch() = default;
  // Results `page` (from 1) of `query`, kSearchResultsPerPage a page, over
  // the published articles as they were when the page cache was last
  // emptied, or later. The first search after that reads every published
  // article to build the index: call it as blocking work.
  virtual errors::Result<SearchOutcome> Find(const context::Context& ctx, std::string_view query,
                                             std::size_t page) const = 0;
  // The articles in the index held now; 0 before the first search builds it.
  virtual std::size_t IndexedDocuments() const = 0;
};

}  // namespace interfaces

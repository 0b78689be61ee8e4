#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/dto/search.h"
#include "internal/interfaces/cache.h"
#include "lib/context/context.h"
#include "lib/errors/error.h"
#include "lib/search/search.h"

namespace interfaces {

inline constexpr std::size_t kSearchResultsPerPage = 10;
// Articles offered at most while a query is typed.
inline constexpr std::size_t kSearchSuggestions = 6;

// One page of a search's results.
struct SearchOutcome {
  search::QueryStatus status = search::QueryStatus::kEmpty;
  std::size_t total = 0;  // articles found, on every page
  std::vector<dto::SearchResultDTO> results;
  // When the results are for other words than typed: the query they are
  // for, with misspelt words corrected ("горутны" → "горутины") or read
  // in the other keyboard layout ("ujhenbys" → "горутины"); empty otherwise.
  std::string shown_query;
  bool other_layout = false;  // shown_query is the typed keys in the other layout
};

// Full-text search over the published articles.
class ISearch {
 public:
  virtual ~ISearch() = default;
  // Results `page` (from 1) of `query`, kSearchResultsPerPage a page, over
  // the published articles as they were when the page cache was last
  // emptied, or later. The search runs on the service's own threads and
  // `ctx` waits for it without holding a thread (the first search after a
  // change waits for the index to be built): call it from the request, not
  // as blocking work, which would hold a blocking thread while it waits.
  // With search::Matching::kForgiving, misspelt words are corrected, the
  // last word also finds the words it starts, and a query that finds
  // nothing is tried as typed in the other keyboard layout.
  virtual errors::Result<SearchOutcome> Find(const context::Context& ctx, std::string_view query, std::size_t page,
                                             search::Matching matching) const = 0;
  // The first kSearchSuggestions articles `query` finds, for a reader still
  // typing it: from the same index as Find, on the same threads, read from
  // no database while that index is current; forgiving (a word one or two
  // edits off, the last word as the start of one, and, when that finds
  // nothing, the same keys in the other keyboard layout).
  virtual errors::Result<std::vector<dto::SuggestionDTO>> Suggest(const context::Context& ctx,
                                                                  std::string_view query) const = 0;
  // The articles in the index held now; 0 before the first search builds it.
  virtual std::size_t IndexedDocuments() const = 0;

  // The cache of result pages, apart from the page cache so that a flood of
  // distinct queries never pushes ordinary pages out of it.
  virtual ICache& ResultPages() const = 0;

  // How many times the published articles have changed so far (the page
  // cache's emptyings): a result page's key holds it, so that no page
  // stored before a change is found after it.
  virtual uint64_t Generation() const = 0;
};

}  // namespace interfaces

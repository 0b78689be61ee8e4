#pragma once

#include <cstddef>
#include <memory>

#include "internal/interfaces/cache.h"
#include "internal/interfaces/search.h"
#include "internal/interfaces/search_document_repository.h"
#include "internal/services/cache/cache.h"

namespace article_search {

// What the result pages' own cache holds at most by default: a sixteenth of
// the page cache's bound.
inline constexpr std::size_t kDefaultResultPageBytes = cache::kDefaultMaxBytes / 16;

// The search over the published articles, its index kept in memory under
// the page cache's rules: built from one read of every article for the
// first search after start-up; after the cache was emptied, the next search
// waits for it to take what changed (the articles the change log says were
// touched, or, without the log, every article read again and compared),
// so that no search after a change shows what it removed. The index is
// made and searched on the service's own threads (see IndexKeeper); result
// pages are kept in a cache of their own of at most `result_page_bytes`.
// Both references must outlive the service.
std::unique_ptr<interfaces::ISearch> Init(const interfaces::ISearchDocumentRepository& documents,
                                          const interfaces::ICache& cache,
                                          std::size_t result_page_bytes = kDefaultResultPageBytes);

}  // namespace article_search

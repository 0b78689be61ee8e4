#pragma once

#include <memory>

#include "internal/interfaces/cache.h"
#include "internal/interfaces/search.h"
#include "internal/interfaces/search_document_repository.h"

namespace article_search {

// The search over the published articles, its index kept in memory under
// the page cache's rules: built from one read of the articles on the first
// search after start-up or after the cache was emptied, and never used
// again once the cache has been emptied since that read began. Both
// arguments must outlive the service.
std::unique_ptr<interfaces::ISearch> Init(const interfaces::ISearchDocumentRepository& documents,
                                          const interfaces::ICache& cache);

}  // namespace article_search

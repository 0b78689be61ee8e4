#pragma once

#include <cstddef>
#include <string_view>

#include "internal/interfaces/search.h"
#include "internal/services/article_search/corpus.h"
#include "lib/search/search.h"

namespace article_search {

// Corpus::Find, and with kForgiving, when the query finds nothing, the same
// keys read in the other keyboard layout ("ujhenbys" as "горутины"): their
// results, if they find any, with shown_query and other_layout set.
interfaces::SearchOutcome FindForgiving(const Corpus& corpus, std::string_view query, std::size_t page,
                                        search::Matching matching);

}  // namespace article_search

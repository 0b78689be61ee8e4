/*
 * Searches once and, only for a forgiving query whose total is 0, once more with the keys
 * switched, keeping the first outcome unless the second finds something.
 */
#include "internal/services/article_search/forgiving_find.h"

#include <utility>

#include "lib/search/keyboard_layout.h"

namespace article_search {

interfaces::SearchOutcome FindForgiving(const Corpus& corpus, std::string_view query, std::size_t page,
                                        search::Matching matching) {
  interfaces::SearchOutcome outcome = corpus.Find(query, page, matching);
  if (matching != search::Matching::kForgiving || outcome.total > 0) return outcome;
  std::optional<std::string> other = search::OtherLayout(query);
  if (!other) return outcome;
  interfaces::SearchOutcome switched = corpus.Find(*other, page, matching);
  if (switched.total == 0) return outcome;
  // A corrected form that Find already set for the switched query stays; otherwise the switched
  // text itself is shown.
  if (switched.shown_query.empty()) switched.shown_query = std::move(*other);
  switched.other_layout = true;
  return switched;
}

}  // namespace article_search

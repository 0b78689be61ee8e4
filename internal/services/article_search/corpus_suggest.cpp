// Corpus::Suggest: the head of the ranking a forgiving search makes (typos,
// the start of the last word), titles only; a query that finds nothing is
// tried again as the same keys in the other keyboard layout.

#include <algorithm>

#include "internal/services/article_search/corpus.h"
#include "lib/search/keyboard_layout.h"

namespace article_search {

std::vector<search::Hit> Corpus::Ranked(std::string_view query, std::size_t limit) const {
  constexpr search::Matching kForgiving = search::Matching::kForgiving;
  std::vector<search::Hit> hits = all_.Search(query, 0, limit,
                                              {.hidden = hidden_,
                                               .beside = changed_ ? &*changed_ : nullptr,
                                               .beside_hidden = 0,
                                               .matching = kForgiving})
                                      .hits;
  if (changed_) {
    const search::Page changed = changed_->Search(
        query, 0, limit, {.hidden = {}, .beside = &all_, .beside_hidden = hidden_.size(), .matching = kForgiving});
    hits.insert(hits.end(), changed.hits.begin(), changed.hits.end());
    std::ranges::sort(hits, search::RanksBefore);
    if (hits.size() > limit) hits.resize(limit);
  }
  return hits;
}

std::vector<dto::SuggestionDTO> Corpus::Suggest(std::string_view query, std::size_t limit) const {
  std::vector<search::Hit> hits = Ranked(query, limit);
  if (hits.empty()) {
    if (std::optional<std::string> other = search::OtherLayout(query)) hits = Ranked(*other, limit);
  }
  std::vector<dto::SuggestionDTO> suggestions;
  suggestions.reserve(hits.size());
  for (const search::Hit& hit : hits) {
    const Entry& entry = *entries_.at(hit.id);
    suggestions.push_back({.URL = entry.shown.URL, .Title = entry.shown.Title});
  }
  return suggestions;
}

}  // namespace article_search

// Corpus::Suggest: the head of the same ranking Find shows, titles only.

#include <algorithm>

#include "internal/services/article_search/corpus.h"

namespace article_search {

std::vector<dto::SuggestionDTO> Corpus::Suggest(std::string_view query, std::size_t limit) const {
  std::vector<search::Hit> hits =
      all_.Search(query, 0, limit, {.hidden = hidden_, .beside = changed_ ? &*changed_ : nullptr, .beside_hidden = 0})
          .hits;
  if (changed_) {
    const search::Page changed =
        changed_->Search(query, 0, limit, {.hidden = {}, .beside = &all_, .beside_hidden = hidden_.size()});
    hits.insert(hits.end(), changed.hits.begin(), changed.hits.end());
    std::ranges::sort(hits, [](const search::Hit& a, const search::Hit& b) {
      if (a.score != b.score) return a.score > b.score;
      return a.id < b.id;
    });
    if (hits.size() > limit) hits.resize(limit);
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

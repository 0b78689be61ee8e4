#include "internal/services/handler/article/onward.h"

#include <algorithm>
#include <string_view>
#include <tuple>

namespace handler {
namespace {

// Publication order: the stored "YYYY-MM-DD HH:MM:SS" compares as text.
auto TimeKey(const models::ArticlePreview& a) { return std::tuple<std::string_view, int64_t>(a.PublishTime, a.ID); }

std::span<const models::Tag> TagsOf(const std::map<int64_t, std::vector<models::Tag>>& tags_by_article, int64_t id) {
  auto found = tags_by_article.find(id);
  if (found == tags_by_article.end()) return {};
  return found->second;
}

std::size_t SharedTags(std::span<const models::Tag> a, std::span<const models::Tag> b) {
  std::size_t shared = 0;
  for (const models::Tag& x : a) {
    if (std::any_of(b.begin(), b.end(), [&](const models::Tag& y) { return y.ID == x.ID; })) ++shared;
  }
  return shared;
}

}  // namespace

std::vector<std::size_t> RelatedArticles(const models::ArticlePreview& article,
                                         std::span<const models::ArticlePreview> published,
                                         const std::map<int64_t, std::vector<models::Tag>>& tags_by_article,
                                         std::size_t limit) {
  const std::span<const models::Tag> own = TagsOf(tags_by_article, article.ID);
  if (own.empty()) return {};
  struct Candidate {
    std::size_t shared;
    std::size_t at;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < published.size(); ++i) {
    if (published[i].ID == article.ID) continue;
    if (std::size_t shared = SharedTags(own, TagsOf(tags_by_article, published[i].ID))) candidates.push_back({shared, i});
  }
  std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
    if (a.shared != b.shared) return a.shared > b.shared;
    return TimeKey(published[a.at]) > TimeKey(published[b.at]);
  });
  std::vector<std::size_t> related;
  for (std::size_t i = 0; i < candidates.size() && i < limit; ++i) related.push_back(candidates[i].at);
  return related;
}

PreviousAndNext NeighboursOf(const models::ArticlePreview& article,
                             std::span<const models::ArticlePreview> published) {
  PreviousAndNext found;
  const auto key = TimeKey(article);
  for (std::size_t i = 0; i < published.size(); ++i) {
    const auto other = TimeKey(published[i]);
    if (other < key && (!found.previous || other > TimeKey(published[*found.previous]))) found.previous = i;
    if (other > key && (!found.next || other < TimeKey(published[*found.next]))) found.next = i;
  }
  return found;
}

}  // namespace handler

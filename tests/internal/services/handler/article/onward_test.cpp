#include "internal/services/handler/article/onward.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using handler::NeighboursOf;
using handler::RelatedArticles;

models::ArticlePreview Preview(int64_t id, std::string time) {
  models::ArticlePreview preview;
  preview.ID = id;
  preview.URL = "a" + std::to_string(id);
  preview.PublishTime = std::move(time);
  return preview;
}

models::Tag Tag(int64_t id) { return models::Tag{.ID = id, .Tag = "t" + std::to_string(id), .URL = "t" + std::to_string(id)}; }

// The ids at the positions, for readable failures.
std::vector<int64_t> IDs(const std::vector<models::ArticlePreview>& published, const std::vector<std::size_t>& at) {
  std::vector<int64_t> ids;
  for (std::size_t i : at) ids.push_back(published[i].ID);
  return ids;
}

// Newest first, as the store lists them; 5 and 4 published at the same second.
const std::vector<models::ArticlePreview> kPublished = {
    Preview(6, "2024-06-01 00:00:00"), Preview(4, "2024-05-01 10:00:00"), Preview(5, "2024-05-01 10:00:00"),
    Preview(3, "2024-04-01 00:00:00"), Preview(2, "2024-03-01 00:00:00"), Preview(1, "2024-02-01 00:00:00"),
};

TEST(RelatedArticles, MostSharedTagsFirstThenNewestAtMostThree) {
  // Tags: 1 {a b c}, 2 {a b}, 3 {a}, 4 {a}, 5 {b}, 6 {d}, 7 (a draft, not published) {a b c}.
  const std::map<int64_t, std::vector<models::Tag>> tags = {
      {1, {Tag(1), Tag(2), Tag(3)}}, {2, {Tag(1), Tag(2)}}, {3, {Tag(1)}}, {4, {Tag(1)}},
      {5, {Tag(2)}},                 {6, {Tag(4)}},         {7, {Tag(1), Tag(2), Tag(3)}},
  };
  struct Case {
    const char* name;
    models::ArticlePreview article;
    std::size_t limit;
    std::vector<int64_t> related;
  };
  const Case cases[] = {
      // 2 shares two tags; 5, 4 and 3 share one: 5 and 4 at the same second, the larger id first.
      {"most shared, then newest", Preview(1, "2024-02-01 00:00:00"), 3, {2, 5, 4}},
      {"all that share", Preview(1, "2024-02-01 00:00:00"), 10, {2, 5, 4, 3}},
      {"fewer than three", Preview(3, "2024-04-01 00:00:00"), 3, {4, 2, 1}},
      {"none shares a tag", Preview(6, "2024-06-01 00:00:00"), 3, {}},
      {"no tags at all", Preview(9, "2024-01-01 00:00:00"), 3, {}},
      // An article that is not published (a preview) finds the published ones alone.
      {"a draft", Preview(7, "2025-01-01 00:00:00"), 3, {1, 2, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IDs(kPublished, RelatedArticles(c.article, kPublished, tags, c.limit)), c.related) << c.name;
  }
}

TEST(NeighboursOf, PreviousAndNextByPublicationTimeThenId) {
  struct Case {
    models::ArticlePreview article;
    std::optional<int64_t> previous;
    std::optional<int64_t> next;
  };
  const Case cases[] = {
      {Preview(6, "2024-06-01 00:00:00"), 5, std::nullopt},  // the newest
      {Preview(5, "2024-05-01 10:00:00"), 4, 6},             // the same second: 4 before 5
      {Preview(4, "2024-05-01 10:00:00"), 3, 5},
      {Preview(1, "2024-02-01 00:00:00"), std::nullopt, 2},  // the oldest
      // Not among them (a draft's preview): placed by its time.
      {Preview(9, "2024-04-15 00:00:00"), 3, 4},
      {Preview(9, "2030-01-01 00:00:00"), 6, std::nullopt},
  };
  for (const Case& c : cases) {
    const handler::PreviousAndNext found = NeighboursOf(c.article, kPublished);
    std::optional<int64_t> previous, next;
    if (found.previous) previous = kPublished[*found.previous].ID;
    if (found.next) next = kPublished[*found.next].ID;
    EXPECT_EQ(previous, c.previous) << c.article.ID << " at " << c.article.PublishTime;
    EXPECT_EQ(next, c.next) << c.article.ID << " at " << c.article.PublishTime;
  }
  EXPECT_FALSE(NeighboursOf(Preview(1, "2024-01-01 00:00:00"), {}).previous.has_value());
  const std::vector<models::ArticlePreview> alone = {Preview(1, "2024-01-01 00:00:00")};
  const handler::PreviousAndNext only = NeighboursOf(alone[0], alone);
  EXPECT_FALSE(only.previous.has_value() || only.next.has_value());
}

}  // namespace

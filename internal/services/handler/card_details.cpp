#include "internal/services/handler/card_details.h"

#include <cstdint>
#include <vector>

#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/mapper/article/card_details.h"

namespace handler {

errors::Result<> AddCardDetails(const context::Context& ctx, const interfaces::IArticleRepository& articles,
                                const interfaces::ITagRepository& tags, std::span<dto::ArticlePreviewDTO> cards) {
  if (cards.empty()) return {};
  auto tags_by_article = tags.GetAllByPublishedArticle(ctx);
  if (!tags_by_article) return errors::Fail(tags_by_article.error());
  std::vector<int64_t> ids;
  ids.reserve(cards.size());
  for (const dto::ArticlePreviewDTO& card : cards) ids.push_back(card.ID);
  auto texts = articles.GetPublishedTexts(ctx, ids);
  if (!texts) return errors::Fail(texts.error());
  mapper::AddTags(cards, *tags_by_article);
  mapper::AddReadingMinutes(cards, *texts);
  return {};
}

}  // namespace handler

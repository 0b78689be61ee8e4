#include "internal/mapper/article/card_details.h"

#include <unordered_map>

#include "internal/helpers/reading_time/reading_time.h"
#include "internal/mapper/tag/tag_dto.h"

namespace mapper {

void AddTags(std::span<dto::ArticlePreviewDTO> previews,
             const std::map<int64_t, std::vector<models::Tag>>& tags_by_article) {
  for (dto::ArticlePreviewDTO& preview : previews) {
    auto found = tags_by_article.find(preview.ID);
    if (found != tags_by_article.end()) preview.Tags = ConvertTagModelsToDTO(found->second);
  }
}

void AddReadingMinutes(std::span<dto::ArticlePreviewDTO> previews, std::span<const models::ArticleText> texts) {
  std::unordered_map<int64_t, const std::string*> text_of;
  text_of.reserve(texts.size());
  for (const models::ArticleText& t : texts) text_of.emplace(t.ID, &t.Text);
  for (dto::ArticlePreviewDTO& preview : previews) {
    auto found = text_of.find(preview.ID);
    if (found != text_of.end()) preview.ReadingMinutes = helpers::ReadingMinutes(*found->second);
  }
}

}  // namespace mapper

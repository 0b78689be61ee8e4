#include "internal/mapper/tag/tag_dto.h"

namespace mapper {

std::vector<dto::TagDTO> ConvertTagModelsToDTO(std::span<const models::Tag> tags) {
  std::vector<dto::TagDTO> records;
  records.reserve(tags.size());
  for (const models::Tag& tag : tags) records.push_back(dto::TagDTO{.ID = tag.ID, .URL = tag.URL, .Tag = tag.Tag});
  return records;
}

}  // namespace mapper

#pragma once

#include <span>
#include <vector>

#include "internal/dto/tag.h"
#include "internal/models/tag.h"

namespace mapper {

std::vector<dto::TagDTO> ConvertTagModelsToDTO(std::span<const models::Tag> tags);

}  // namespace mapper

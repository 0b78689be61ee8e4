#include "internal/mapper/tag/tag_dto.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ConvertTagModelsToDTO, CopiesByNameInOrder) {
  std::vector<models::Tag> tags = {{.ID = 9, .Tag = "PHP", .URL = "php"}, {.ID = 2, .Tag = "Go", .URL = "go"}};
  EXPECT_EQ(mapper::ConvertTagModelsToDTO(tags),
            (std::vector<dto::TagDTO>{{.ID = 9, .URL = "php", .Tag = "PHP"}, {.ID = 2, .URL = "go", .Tag = "Go"}}));
}

TEST(ConvertTagModelsToDTO, EmptyInputGivesEmptyList) { EXPECT_TRUE(mapper::ConvertTagModelsToDTO({}).empty()); }

}  // namespace

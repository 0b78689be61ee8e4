#pragma once

#include <memory>

#include "internal/interfaces/tag_repository.h"
#include "lib/sql/db.h"

namespace repositories {

std::unique_ptr<interfaces::ITagRepository> NewTagRepository(std::shared_ptr<sql::DB> db);

}  // namespace repositories

#pragma once

#include <memory>

#include "internal/interfaces/article_tag_repository.h"
#include "lib/sql/db.h"

namespace repositories {

std::unique_ptr<interfaces::IArticleTagRepository> NewArticleTagRepository(std::shared_ptr<sql::DB> db);

}  // namespace repositories

#pragma once

#include <memory>

#include "internal/interfaces/article_repository.h"
#include "lib/sql/db.h"

namespace repositories {

std::unique_ptr<interfaces::IArticleRepository> NewArticleRepository(std::shared_ptr<sql::DB> db);

}  // namespace repositories

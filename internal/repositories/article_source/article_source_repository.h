#pragma once

#include <memory>

#include "internal/interfaces/article_source_repository.h"
#include "lib/sql/db.h"

namespace repositories {

// Looks once whether the table is there; without it the store is not
// Available and does nothing.
std::unique_ptr<interfaces::IArticleSourceRepository> NewArticleSourceRepository(std::shared_ptr<sql::DB> db);

}  // namespace repositories

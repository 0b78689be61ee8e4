#pragma once

#include <memory>

#include "internal/interfaces/article_schedule_repository.h"
#include "lib/sql/db.h"

namespace repositories {

// Looks once whether the table is there; without it the store is not
// Available and does nothing.
std::unique_ptr<interfaces::IArticleScheduleRepository> NewArticleScheduleRepository(std::shared_ptr<sql::DB> db);

}  // namespace repositories

#pragma once

#include <memory>

#include "internal/interfaces/search_document_repository.h"
#include "lib/sql/db.h"

namespace repositories {

std::unique_ptr<interfaces::ISearchDocumentRepository> NewSearchDocumentRepository(std::shared_ptr<sql::DB> db);

}  // namespace repositories

#pragma once

#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/clock.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/services/federation/account.h"
#include "lib/sql/db.h"

namespace handler::fediverse {

// What the fediverse account's addresses answer from: the account, the
// stores of the articles and tags it shows, the database of its followers
// and queue, and the clock its signatures are checked against. Resolved
// once, when the routes are built.
struct AccountServices {
  const federation::Account& account;
  const interfaces::IArticleRepository& articles;
  const interfaces::ITagRepository& tags;
  sql::DB& db;
  const interfaces::Clock& clock;
};

}  // namespace handler::fediverse

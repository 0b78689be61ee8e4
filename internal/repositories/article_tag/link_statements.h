#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lib/sql/param.h"

namespace repositories {

// A statement whose text grows with the number of tags, with its values.
struct LinkStatement {
  std::string text;
  std::vector<sql::Param> params;
};

// INSERT INTO article_tag (article_id, tag_id) VALUES (?, ?),(?, ?)... with
// the article and each tag in turn. For a non-empty list only.
LinkStatement AddLinksStatement(int64_t articleID, std::span<const int64_t> tagIDs);

// DELETE FROM article_tag WHERE article_id = ? AND tag_id IN (?,?...) with
// the article, then the tags. For a non-empty list only.
LinkStatement DeleteLinksStatement(int64_t articleID, std::span<const int64_t> tagIDs);

}  // namespace repositories

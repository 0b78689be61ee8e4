#include "internal/repositories/article_tag/link_statements.h"

#include <gtest/gtest.h>

namespace {

std::vector<sql::Param> Ints(std::initializer_list<int64_t> values) {
  std::vector<sql::Param> out;
  for (int64_t v : values) out.push_back(sql::Int(v));
  return out;
}

TEST(LinkStatements, GrowWithTheListOfTags) {
  struct Case {
    std::vector<int64_t> tags;
    std::string wantAdd;
    std::vector<sql::Param> wantAddParams;
    std::string wantDelete;
    std::vector<sql::Param> wantDeleteParams;
  };
  const Case cases[] = {
      {{3},
       "INSERT INTO article_tag (article_id, tag_id) VALUES (?, ?)",
       Ints({7, 3}),
       "DELETE FROM article_tag WHERE article_id = ? AND tag_id IN (?)",
       Ints({7, 3})},
      {{3, 5},
       "INSERT INTO article_tag (article_id, tag_id) VALUES (?, ?),(?, ?)",
       Ints({7, 3, 7, 5}),
       "DELETE FROM article_tag WHERE article_id = ? AND tag_id IN (?,?)",
       Ints({7, 3, 5})},
      {{5, 3, 5},
       "INSERT INTO article_tag (article_id, tag_id) VALUES (?, ?),(?, ?),(?, ?)",
       Ints({7, 5, 7, 3, 7, 5}),
       "DELETE FROM article_tag WHERE article_id = ? AND tag_id IN (?,?,?)",
       Ints({7, 5, 3, 5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantAdd);
    const auto add = repositories::AddLinksStatement(7, c.tags);
    EXPECT_EQ(add.text, c.wantAdd);
    EXPECT_EQ(add.params, c.wantAddParams);
    const auto del = repositories::DeleteLinksStatement(7, c.tags);
    EXPECT_EQ(del.text, c.wantDelete);
    EXPECT_EQ(del.params, c.wantDeleteParams);
  }
}

}  // namespace

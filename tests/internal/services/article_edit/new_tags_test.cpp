#include "internal/services/article_edit/new_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NewTags, NamesOfTheField) {
  struct Case {
    const char* typed;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"", {}},
      {" , ,", {}},
      {"Go", {"Go"}},
      {" Горутины и C++ , каналы,,GO", {"Горутины и C++", "каналы", "GO"}},
      {"Каналы, КАНАЛЫ, каналы", {"Каналы"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(article_edit::SplitNewTags(c.typed), c.names);
  }
}

TEST(NewTags, OneNameInAnyLetterCase) {
  EXPECT_EQ(article_edit::FoldedName("ГОРУТИНЫ"), article_edit::FoldedName("горутины"));
  EXPECT_EQ(article_edit::FoldedName("Ёжик"), article_edit::FoldedName("ёЖИК"));
  EXPECT_EQ(article_edit::FoldedName("Go"), "go");
  EXPECT_NE(article_edit::FoldedName("Ежик"), article_edit::FoldedName("Ёжик"));
}

}  // namespace

#include "lib/http/handle_request.h"

#include <gtest/gtest.h>

namespace http {
namespace {

TEST(SplitTarget, SeparatesPathAndQuery) {
  struct Case {
    std::string_view target, path, query;
  };
  const Case cases[] = {
      {"/", "/", ""},
      {"/tag/go?page=2", "/tag/go", "page=2"},
      {"/a?", "/a", ""},
      {"/a?b?c", "/a", "b?c"},  // only the first "?" separates
      // Absolute form: the scheme and host are dropped.
      {"http://example.com/tag/go?x=1", "/tag/go", "x=1"},
      {"http://example.com", "/", ""},
      {"*", "*", ""},
  };
  for (const Case& c : cases) {
    std::string_view path, query;
    SplitTarget(c.target, path, query);
    EXPECT_EQ(path, c.path) << c.target;
    EXPECT_EQ(query, c.query) << c.target;
  }
}

}  // namespace
}  // namespace http

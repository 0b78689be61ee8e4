#include "lib/http/ambiguous_path.h"

#include <gtest/gtest.h>

namespace http {
namespace {

TEST(AmbiguousPath, DotSegmentsAndEncodedSeparatorsInAnySpelling) {
  struct Case {
    std::string_view path;
    bool ambiguous;
  };
  const Case cases[] = {
      {"/", false},
      {"/admin", false},
      {"/admin/tag/edit/7", false},
      {"/css/site.css?v=1", false},  // a query is no part of the path; here "?" is only a byte
      {"/admin/...", false},
      {"/admin/.x/..y/x..", false},
      {"/admin/%2e%2e%2e", false},
      {"/tag/c%2B%2B", false},
      {"/tag/%252e%252e", false},  // "%2e%2e" once decoded, as the front sees it too
      {"/a%2", false},
      {"/a%", false},
      {"//admin//", false},
      // Dot segments, raw, encoded and mixed, anywhere.
      {"/.", true},
      {"/..", true},
      {"/admin/..", true},
      {"/admin/../", true},
      {"/admin/./tag", true},
      {"/admin/x/../../", true},
      {"/admin/tag/..", true},
      {"/admin/%2e%2e/", true},
      {"/admin/%2E%2E", true},
      {"/admin/.%2E", true},
      {"/admin/%2e.", true},
      {"/admin/%2e", true},
      {"/admin//../", true},
      // Encoded "/", "\" and NUL, in either case.
      {"/admin/..%2f", true},
      {"/admin%2f..%2f", true},
      {"/admin%2Fx", true},
      {"/admin%5c..", true},
      {"/admin/%5C", true},
      {"/admin%00", true},
      {"/css/site.css%00.html", true},
  };
  for (const Case& c : cases) EXPECT_EQ(AmbiguousPath(c.path), c.ambiguous) << c.path;
}

}  // namespace
}  // namespace http

#include "lib/http/route_pattern.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace http {
namespace {

struct MatchCase {
  const char* pattern;
  const char* path;
  bool matches;
  const char* param;  // name=value of the first parameter, when it matches
};

class RoutePatternTest : public testing::TestWithParam<MatchCase> {};

TEST_P(RoutePatternTest, Matches) {
  const MatchCase& c = GetParam();
  RoutePattern pattern(c.pattern);
  RoutePattern::Params params;
  ASSERT_EQ(pattern.Match(c.path, params), c.matches) << c.pattern << " vs " << c.path;
  if (c.matches && c.param != nullptr) {
    ASSERT_FALSE(params.empty());
    EXPECT_EQ(std::string(params[0].first) + "=" + std::string(params[0].second), c.param);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoutePatternTest,
    testing::Values(
        MatchCase{"/", "/", true, nullptr}, MatchCase{"/", "//", true, nullptr},
        MatchCase{"/", "/x", false, nullptr},
        // Case and one trailing slash are ignored; values keep the client's case.
        MatchCase{"/tag/:tag", "/TAG/News/", true, "tag=News"},
        MatchCase{"/tag/:tag", "/tag/go", true, "tag=go"},
        MatchCase{"/tag/:tag", "/tag/", false, nullptr}, MatchCase{"/tag/:tag", "/tag", false, nullptr},
        MatchCase{"/tag/:tag", "/tag/go/x", false, nullptr},
        MatchCase{"/tag/:tag", "/tag/go//", false, nullptr},
        MatchCase{"/tag/:tag", "/tag//go", false, nullptr},
        MatchCase{"/tag/:tag", "/tagx/go", false, nullptr},
        // Percent-escapes are not decoded and stay inside the one segment.
        MatchCase{"/tag/:tag", "/tag/c%2B%2B", true, "tag=c%2B%2B"},
        MatchCase{"/tag/:tag", "/tag/a%2Fb", true, "tag=a%2Fb"},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/7", true, "id=7"},
        MatchCase{"/admin/tag/edit/:id<int>", "/ADMIN/Tag/Edit/007/", true, "id=007"},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/-3", true, "id=-3"},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/+5", true, "id=+5"},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/9223372036854775807", true, nullptr},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/-9223372036854775808", true, nullptr},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/9223372036854775808", false, nullptr},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/7a", false, nullptr},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/1.5", false, nullptr},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/abc", false, nullptr},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/+-1", false, nullptr},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/-", false, nullptr},
        MatchCase{"/admin/tag/edit/:id<int>", "/admin/tag/edit/", false, nullptr},
        MatchCase{"/admin/", "/admin", true, nullptr}, MatchCase{"/admin/", "/Admin/", true, nullptr},
        MatchCase{"/admin/", "/administrator", false, nullptr}));

}  // namespace
}  // namespace http

namespace http {
namespace {

// Parameters are held in place, so a pattern may have only as many as fit.
TEST(RoutePatternLimits, AsManyParametersAsFitAndNoMore) {
  RoutePattern four("/:a/:b/x/:c<int>/:d");
  RoutePattern::Params params;
  ASSERT_TRUE(four.Match("/1/2/x/3/4", params));
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[3].first, "d");
  EXPECT_EQ(params[3].second, "4");
  EXPECT_THROW(RoutePattern("/:a/:b/:c/:d/:e"), std::invalid_argument);
}

}  // namespace
}  // namespace http

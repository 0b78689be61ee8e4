#include <gtest/gtest.h>

#include <string>

#include "lib/validate/uri.h"

namespace {

struct UriCase {
  std::string text;
  bool valid;
};
void PrintTo(const UriCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class UriRule : public testing::TestWithParam<UriCase> {};

TEST_P(UriRule, AcceptsAbsoluteUrisAndRootPathsOnly) {
  EXPECT_EQ(validate::IsURI(GetParam().text), GetParam().valid) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Validate, UriRule,
    testing::Values(
        UriCase{"https://x.ru/a.png", true}, UriCase{"mailto:x@y", true}, UriCase{"/img/a.png", true},
        UriCase{"/img/a.png#x", true}, UriCase{"/img/a.png?v=2", true}, UriCase{"/", true},
        UriCase{"/#top", true}, UriCase{"/img/%D0%B0.png", true}, UriCase{"https://[::1]:8080/a", true},
        UriCase{"", false}, UriCase{"#frag", false}, UriCase{"#", false}, UriCase{"img/a.png", false},
        UriCase{"./img/a.png", false},
        // Another host without a scheme: not a path from this site's root.
        UriCase{"//cdn.example/a.png", false}, UriCase{"//", false},
        UriCase{"/img/%zz.png", false}, UriCase{"/img/a%2", false}, UriCase{"/img/a b.png", false},
        UriCase{"/img/a\x01.png", false}, UriCase{"/img/a\tb.png", false}, UriCase{"https://x.ru/a\x7f", false},
        UriCase{std::string("/img/a\0b.png", 12), false},
        // Raw non-ASCII is outside the URI syntax; it must be percent-encoded.
        UriCase{"/img/а.png", false}, UriCase{"1http://x.ru/", false}, UriCase{":x", false}));

}  // namespace

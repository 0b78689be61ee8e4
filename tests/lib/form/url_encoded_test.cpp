#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/form/form.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs AsPairs(const form::Values& values) {
  Pairs pairs;
  for (const auto& v : values) pairs.emplace_back(v.key, v.value);
  return pairs;
}

TEST(ParseUrlEncoded, SplitsAndDecodesPairsInOrder) {
  struct Case {
    std::string text;
    Pairs want;
  } cases[] = {
      {"", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"k", {{"k", ""}}},
      {"k=", {{"k", ""}}},
      {"=v", {{"", "v"}}},
      {"a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"q=a+b%20c", {{"q", "a b c"}}},
      {"first+name=x", {{"first name", "x"}}},
      {"%41%62=%d0%9F%D1%80", {{"Ab", "Пр"}}},
      {"a%2Bb=1%26%3D", {{"a+b", "1&="}}},
      {"tag=3%2C5&tag=3,5", {{"tag", "3,5"}, {"tag", "3,5"}}},
      {"x=1&x=2&X=3", {{"x", "1"}, {"x", "2"}, {"X", "3"}}},
  };
  for (const auto& c : cases) {
    auto values = form::ParseUrlEncoded(c.text);
    ASSERT_TRUE(values) << c.text << ": " << values.error().Message();
    EXPECT_EQ(AsPairs(*values), c.want) << c.text;
  }
}

TEST(ParseUrlEncoded, RejectsMalformedEscapes) {
  for (const char* text : {"%", "%4", "a=%4", "a=%", "%4=1", "a=%zz", "a=%g1", "a=1&b=%2"}) {
    auto values = form::ParseUrlEncoded(text);
    ASSERT_FALSE(values) << text;
    EXPECT_NE(values.error().Message().find("invalid URL escape"), std::string::npos) << values.error().Message();
    EXPECT_FALSE(values.error().Status()) << text;
  }
}

TEST(First, FindsTheFirstValueOfExactlyTheKey) {
  auto query = form::ParseUrlEncoded("action=apply&x=1&empty=&x=2");
  ASSERT_TRUE(query);
  EXPECT_EQ(form::First(*query, "action"), "apply");
  EXPECT_EQ(form::First(*query, "x"), "1");
  EXPECT_EQ(form::First(*query, "empty"), "");  // present, empty: not the same as absent
  EXPECT_EQ(form::First(*query, "Action"), std::nullopt);
  EXPECT_EQ(form::First(*query, "y"), std::nullopt);
  EXPECT_EQ(form::First({}, "action"), std::nullopt);
}

}  // namespace

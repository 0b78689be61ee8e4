#include "internal/helpers/address/address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr std::string_view kSite = "https://blog.example";

TEST(Address, PagesOfTheSiteAreUnderItsAddress) {
  EXPECT_EQ(helpers::MainPageAddress(kSite), "https://blog.example/");
  EXPECT_EQ(helpers::ArticleAddress(kSite, "go-intro"), "https://blog.example/article/go-intro");
  EXPECT_EQ(helpers::TagAddress(kSite, "php"), "https://blog.example/tag/php");
  EXPECT_EQ(helpers::TagFeedAddress(kSite, "php"), "https://blog.example/tag/php/feed.xml");
}

TEST(Address, StoredNamesBecomeOneSegment) {
  struct Case {
    const char* name;
    const char* segment;
  };
  const Case cases[] = {
      {"go-intro_2.0~x", "go-intro_2.0~x"},
      {"привет", "%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82"},
      {"a b/c?d#e", "a%20b%2Fc%3Fd%23e"},
      {"[x]\"<y>`{z}|\\^", "%5Bx%5D%22%3Cy%3E%60%7Bz%7D%7C%5C%5E"},
      // Sub-delimiters, ":" and "@" may stand in a segment; "%" is kept as the page links keep it.
      {"q&a=1;b,c:d@e!f'g(h)*+$", "q&a=1;b,c:d@e!f'g(h)*+$"},
      {"50%", "50%"},
      {"\x01\x7F", "%01%7F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(helpers::PathSegment(c.name), c.segment) << c.name;
    EXPECT_EQ(helpers::ArticleAddress(kSite, c.name), std::string(kSite) + "/article/" + c.segment) << c.name;
  }
}

TEST(Address, PicturesBecomeAbsolute) {
  struct Case {
    const char* stored;
    const char* absolute;
  };
  const Case cases[] = {
      {"/img/a.png", "https://blog.example/img/a.png"},
      {"img/a.png", "https://blog.example/img/a.png"},
      {"https://cdn.example/a.png?w=800&h=450", "https://cdn.example/a.png?w=800&h=450"},
      {"HTTP://cdn.example/a.png", "HTTP://cdn.example/a.png"},
      {"//cdn.example/a.png", "https://cdn.example/a.png"},
      {"/img/кот и пёс.png", "https://blog.example/img/%D0%BA%D0%BE%D1%82%20%D0%B8%20%D0%BF%D1%91%D1%81.png"},
      {"/img/a.png#x", "https://blog.example/img/a.png#x"},
      // A colon after a slash names no scheme.
      {"/a:b.png", "https://blog.example/a:b.png"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(helpers::AbsoluteAddress(kSite, c.stored), c.absolute) << c.stored;
  }
  EXPECT_EQ(helpers::AbsoluteAddress("http://127.0.0.1:8080", "//cdn.example/a.png"), "http://cdn.example/a.png");
}

}  // namespace

#include "lib/http/static_files.h"

#include <gtest/gtest.h>

namespace http {
namespace {

TEST(NormalizeStaticPath, StaysInsideTheRoot) {
  struct Case {
    const char* request;
    const char* relative;  // nullptr: cannot name a file
  } cases[] = {
      {"/css/site.css", "css/site.css"},
      {"/", ""},
      {"/../config/.env", "config/.env"},
      {"/../../../../etc/passwd", "etc/passwd"},
      {"/css/../../x", "x"},
      {"/%2e%2e/%2e%2e/etc/passwd", "etc/passwd"},
      {"/..%2f..%2fetc%2fpasswd", "etc/passwd"},
      {"/.%2E/x", "x"},
      {"/a/./b//c/", "a/b/c"},
      {"/img/%D0%BA%D0%BE%D1%82.svg", "img/\xD0\xBA\xD0\xBE\xD1\x82.svg"},
      {"/x%00.html", nullptr},
      {"/x%2", nullptr},
      {"/x%zz", nullptr},
  };
  for (const Case& c : cases) {
    auto got = NormalizeStaticPath(c.request);
    if (c.relative == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.request;
    } else {
      ASSERT_TRUE(got.has_value()) << c.request;
      EXPECT_EQ(*got, c.relative) << c.request;
    }
  }
}

TEST(ContentTypeFor, ByExtension) {
  EXPECT_EQ(ContentTypeFor("a/site.CSS"), "text/css; charset=utf-8");
  EXPECT_EQ(ContentTypeFor("x.svg"), "image/svg+xml");
  EXPECT_EQ(ContentTypeFor("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(ContentTypeFor("app.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(ContentTypeFor("dir.v2/README"), "application/octet-stream");
  EXPECT_EQ(ContentTypeFor("archive.xyz"), "application/octet-stream");
}

TEST(CacheControlFor, KeepsOnlyVersionedAddressesForGood) {
  constexpr std::string_view kForGood = "public, max-age=31536000, immutable";
  constexpr std::string_view kBriefly = "public, max-age=300";
  struct Case {
    const char* query;
    std::string_view expected;
  } cases[] = {
      {"v=7", kForGood},
      {"a=1&v=2024-05", kForGood},
      {"v=3&a=1", kForGood},
      {"", kBriefly},
      {"v=", kBriefly},
      {"v", kBriefly},
      {"xv=1", kBriefly},
      {"a=v=1", kBriefly},
      {"V=1", kBriefly},
      {"version=1", kBriefly},
      {"&&", kBriefly},
  };
  for (const Case& c : cases) EXPECT_EQ(CacheControlFor(c.query), c.expected) << "?" << c.query;
}

}  // namespace
}  // namespace http

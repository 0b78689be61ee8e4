#include "internal/mapper/sitemap/sitemap_urls.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = models::PublishedPage::PageKind;
using URLs = std::vector<dto::SitemapURLDTO>;

TEST(ConvertPublishedPagesToSitemap, ListsTheMainPageFirstWithItsNewestArticle) {
  // The main page changed with its newest article, whatever the order given.
  const std::vector<models::PublishedPage> pages = {
      {.Kind = Kind::Article, .URL = "older", .PublishTime = "2021-03-05 14:07:09"},
      {.Kind = Kind::Article, .URL = "q&a", .PublishTime = "2022-01-09 08:00:00.25"},
      {.Kind = Kind::Tag, .URL = "go", .PublishTime = "2023-05-06 07:08:09"},
  };
  auto urls = mapper::ConvertPublishedPagesToSitemap(pages, "https://blog.example");
  ASSERT_TRUE(urls.has_value()) << urls.error().Message();
  EXPECT_EQ(*urls, (URLs{
                       {.Loc = "https://blog.example/", .LastMod = "2022-01-09T08:00:00Z"},
                       {.Loc = "https://blog.example/article/older", .LastMod = "2021-03-05T14:07:09Z"},
                       {.Loc = "https://blog.example/article/q&a", .LastMod = "2022-01-09T08:00:00Z"},
                       {.Loc = "https://blog.example/tag/go", .LastMod = "2023-05-06T07:08:09Z"},
                   }));
}

TEST(ConvertPublishedPagesToSitemap, WithoutArticlesOnlyTheMainPageIsListedWithoutATime) {
  auto urls = mapper::ConvertPublishedPagesToSitemap({}, "http://127.0.0.1:8080");
  ASSERT_TRUE(urls.has_value());
  EXPECT_EQ(*urls, (URLs{{.Loc = "http://127.0.0.1:8080/", .LastMod = ""}}));
}

TEST(ConvertPublishedPagesToSitemap, AnUnreadableTimeFailsTheWholeList) {
  const std::vector<models::PublishedPage> pages = {
      {.Kind = Kind::Article, .URL = "a", .PublishTime = "2021-03-05 14:07:09"},
      {.Kind = Kind::Tag, .URL = "go", .PublishTime = "2021-02-29 00:00:00"},
  };
  auto urls = mapper::ConvertPublishedPagesToSitemap(pages, "https://blog.example");
  ASSERT_FALSE(urls.has_value());
  EXPECT_EQ(urls.error().Message(), "parsing time \"2021-02-29 00:00:00\": day out of range");
}

}  // namespace

#include "internal/mapper/feed/feed_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

models::Article Article(int64_t id, std::string url, std::string time) {
  return {.ID = id,
          .URL = std::move(url),
          .Title = "Статья " + std::to_string(id),
          .PublishTime = std::move(time),
          .Text = "<p>текст " + std::to_string(id) + "</p>",
          .PreviewText = {.String = "превью " + std::to_string(id), .Valid = true},
          .IsActive = true,
          .Image = {},
          .MetaKeywords = {},
          .MetaDescription = {}};
}

TEST(ConvertArticleModelsToFeedEntries, MakesOneEntryPerArticleInOrder) {
  std::vector<models::Article> articles = {Article(7, "go-intro", "2021-03-05 14:07:09"),
                                           Article(3, "привет", "2020-12-31 23:59:59.5")};
  articles[1].PreviewText = {};
  auto entries = mapper::ConvertArticleModelsToFeedEntries(articles, "https://blog.example");
  ASSERT_TRUE(entries.has_value()) << entries.error().Message();
  EXPECT_EQ(*entries, (std::vector<dto::FeedEntryDTO>{
                          {.ID = "tag:kvarcel.ru,2020:article/7",
                           .URL = "https://blog.example/article/go-intro",
                           .Title = "Статья 7",
                           .Published = "2021-03-05T14:07:09Z",
                           .Summary = "превью 7",
                           .Content = "<p>текст 7</p>"},
                          {.ID = "tag:kvarcel.ru,2020:article/3",
                           .URL = "https://blog.example/article/%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82",
                           .Title = "Статья 3",
                           .Published = "2020-12-31T23:59:59Z",
                           .Summary = "",
                           .Content = "<p>текст 3</p>"},
                      }));
}

TEST(ConvertArticleModelsToFeedEntries, DropsWhatXmlCannotHoldFromEveryText) {
  models::Article article = Article(1, "a", "2021-03-05 14:07:09");
  article.Title = "За\x01головок\x0B";
  article.Text = "<p>a\0b\x1F</p>\xEF\xBF\xBF"s;
  article.PreviewText.String = "пре\x08вью";
  auto entries = mapper::ConvertArticleModelsToFeedEntries(std::span(&article, 1), "https://blog.example");
  ASSERT_TRUE(entries.has_value()) << entries.error().Message();
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().Title, "Заголовок");
  EXPECT_EQ(entries->front().Content, "<p>ab</p>");
  EXPECT_EQ(entries->front().Summary, "превью");
}

TEST(ConvertArticleModelsToFeedEntries, AnUnreadableTimeFailsTheWholeList) {
  std::vector<models::Article> articles = {Article(1, "a", "2021-03-05 14:07:09"),
                                           Article(2, "b", "0000-00-00 00:00:00")};
  auto entries = mapper::ConvertArticleModelsToFeedEntries(articles, "https://blog.example");
  ASSERT_FALSE(entries.has_value());
  EXPECT_EQ(entries.error().Message(), "parsing time \"0000-00-00 00:00:00\": month out of range");
}

}  // namespace

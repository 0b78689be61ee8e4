#include "internal/mapper/article/article_dto.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

models::ArticlePreview Preview(int64_t id, std::string publish_time, models::NullString image = {}) {
  return {.ID = id,
          .URL = "url-" + std::to_string(id),
          .Title = "Статья " + std::to_string(id),
          .PublishTime = std::move(publish_time),
          .PreviewText = {.String = "Коротко " + std::to_string(id), .Valid = true},
          .Image = std::move(image)};
}

models::Article FullArticle() {
  return {.ID = 42,
          .URL = "hello",
          .Title = "Привет",
          .PublishTime = "2021-03-05 14:07:09",
          .Text = "<p>Текст</p>",
          .PreviewText = {.String = "не переносится", .Valid = true},
          .IsActive = true,
          .Image = {.String = "/img/a.png", .Valid = true},
          .MetaKeywords = {.String = "go, php", .Valid = true},
          .MetaDescription = {.String = "описание", .Valid = true}};
}

TEST(ConvertArticleModelToDTO, CopiesFieldsAndWritesTheRussianDate) {
  auto record = mapper::ConvertArticleModelToDTO(FullArticle());
  ASSERT_TRUE(record.has_value()) << record.error().Message();
  EXPECT_EQ(*record, (dto::ArticleDTO{.ID = 42,
                                      .URL = "hello",
                                      .Title = "Привет",
                                      .PublishTime = "5 марта 2021",
                                      .Text = "<p>Текст</p>",
                                      .Image = "/img/a.png",
                                      .MetaKeywords = "go, php",
                                      .MetaDescription = "описание",
                                      .PublishDate = "2021-03-05",
                                      .PublishDateTime = "2021-03-05T14:07:09Z"}));
}

TEST(ConvertArticleModelToDTO, CarriesOptionalTextsByTextAlone) {
  models::Article nulls = FullArticle();
  nulls.Image = {};
  nulls.MetaKeywords = {};
  nulls.MetaDescription = {};
  models::Article empties = nulls;
  empties.Image.Valid = empties.MetaKeywords.Valid = empties.MetaDescription.Valid = true;
  models::Article stray = FullArticle();  // a text without its flag still shows
  stray.Image.Valid = false;

  auto from_nulls = mapper::ConvertArticleModelToDTO(nulls);
  auto from_empties = mapper::ConvertArticleModelToDTO(empties);
  auto from_stray = mapper::ConvertArticleModelToDTO(stray);
  ASSERT_TRUE(from_nulls && from_empties && from_stray);
  EXPECT_EQ(*from_nulls, *from_empties);
  EXPECT_EQ(from_nulls->Image, "");
  EXPECT_EQ(from_nulls->MetaKeywords, "");
  EXPECT_EQ(from_nulls->MetaDescription, "");
  EXPECT_EQ(from_stray->Image, "/img/a.png");
}

TEST(ConvertArticleModelToDTO, PassesTheParseErrorOn) {
  models::Article article = FullArticle();
  article.PublishTime = "0000-00-00 00:00:00";
  auto record = mapper::ConvertArticleModelToDTO(article);
  ASSERT_FALSE(record.has_value());
  EXPECT_EQ(record.error().Message(), "parsing time \"0000-00-00 00:00:00\": month out of range");
}

TEST(ConvertArticleModelsToDTO, KeepsOrderAndFailsAsAWhole) {
  std::vector<models::Article> articles(3, FullArticle());
  articles[0].ID = 3;
  articles[1].ID = 1;
  articles[1].PublishTime = "2020-02-29 10:00:00";
  articles[2].ID = 2;
  auto records = mapper::ConvertArticleModelsToDTO(articles);
  ASSERT_TRUE(records.has_value()) << records.error().Message();
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0].ID, 3);
  EXPECT_EQ((*records)[1].ID, 1);
  EXPECT_EQ((*records)[1].PublishTime, "29 февраля 2020");
  EXPECT_EQ((*records)[2].ID, 2);

  articles[2].PublishTime = "2021-02-29 10:00:00";
  auto failed = mapper::ConvertArticleModelsToDTO(articles);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Message(), "parsing time \"2021-02-29 10:00:00\": day out of range");
}

TEST(ConvertArticlePreviewModelsToDTO, CopiesFieldsInOrder) {
  std::vector<models::ArticlePreview> previews = {
      Preview(7, "2021-03-05 14:07:09", {.String = "/img/7.png", .Valid = true}),
      Preview(5, "2020-12-31 23:59:59"),
  };
  auto records = mapper::ConvertArticlePreviewModelsToDTO(previews);
  ASSERT_TRUE(records.has_value()) << records.error().Message();
  EXPECT_EQ(*records, (std::vector<dto::ArticlePreviewDTO>{
                          {.ID = 7,
                           .URL = "url-7",
                           .Title = "Статья 7",
                           .PublishTime = "5 марта 2021",
                           .PreviewText = "Коротко 7",
                           .Image = "/img/7.png",
                           .PublishDate = "2021-03-05"},
                          {.ID = 5,
                           .URL = "url-5",
                           .Title = "Статья 5",
                           .PublishTime = "31 декабря 2020",
                           .PreviewText = "Коротко 5",
                           .Image = "",
                           .PublishDate = "2020-12-31"},
                      }));
}

TEST(ConvertArticlePreviewModelsToDTO, NullAndEmptyImageGiveTheSameRecord) {
  std::vector<models::ArticlePreview> previews = {
      Preview(1, "2021-03-05 14:07:09", {.String = "", .Valid = false}),
      Preview(1, "2021-03-05 14:07:09", {.String = "", .Valid = true}),
  };
  auto records = mapper::ConvertArticlePreviewModelsToDTO(previews);
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ((*records)[0], (*records)[1]);
  EXPECT_EQ((*records)[0].Image, "");
}

TEST(ConvertArticlePreviewModelsToDTO, SecondOfThreeUnreadableGivesItsErrorAndNoList) {
  std::vector<models::ArticlePreview> previews = {
      Preview(1, "2021-03-05 14:07:09"),
      Preview(2, "2021-03-05T14:07:09"),
      Preview(3, "not a time"),
  };
  auto records = mapper::ConvertArticlePreviewModelsToDTO(previews);
  ASSERT_FALSE(records.has_value());
  EXPECT_EQ(records.error().Message(), "parsing time \"2021-03-05T14:07:09\": not in the form YYYY-MM-DD HH:MM:SS");
}

TEST(ConvertArticlePreviewModelsToDTO, ConvertsOnlyTheGivenPart) {
  // The article page converts the first three previews only: a bad fourth
  // must not matter.
  std::vector<models::ArticlePreview> previews = {
      Preview(1, "2021-03-05 14:07:09"), Preview(2, "2021-03-04 14:07:09"),
      Preview(3, "2021-03-03 14:07:09"), Preview(4, "0000-00-00 00:00:00")};
  auto records = mapper::ConvertArticlePreviewModelsToDTO(std::span(previews).first(3));
  ASSERT_TRUE(records.has_value()) << records.error().Message();
  EXPECT_EQ(records->size(), 3u);
}

TEST(ConvertArticleLists, EmptyInputGivesEmptyList) {
  auto articles = mapper::ConvertArticleModelsToDTO({});
  auto previews = mapper::ConvertArticlePreviewModelsToDTO({});
  ASSERT_TRUE(articles.has_value());
  ASSERT_TRUE(previews.has_value());
  EXPECT_TRUE(articles->empty());
  EXPECT_TRUE(previews->empty());
}

}  // namespace

namespace {

TEST(MediaImageSizes, OnlyPicturesTheBlogKnowsGetTheirSize) {
  std::vector<std::string> asked;
  mapper::PictureSizeOf size_of = [&](std::string_view address) -> std::optional<picture::Size> {
    asked.emplace_back(address);
    if (address == "/media/known.png") return picture::Size{300, 17};
    return std::nullopt;
  };
  std::vector<dto::ArticlePreviewDTO> previews(3);
  previews[0].Image = "/media/known.png";
  previews[1].Image = "/img/articles/go.svg";
  previews[2].Image = "";  // no picture: nothing to ask
  mapper::AddImageSizes(previews, size_of);
  EXPECT_EQ(asked, (std::vector<std::string>{"/media/known.png", "/img/articles/go.svg"}));
  EXPECT_EQ(std::pair(previews[0].ImageWidth, previews[0].ImageHeight), (std::pair<int64_t, int64_t>(300, 17)));
  EXPECT_EQ(std::pair(previews[1].ImageWidth, previews[1].ImageHeight), (std::pair<int64_t, int64_t>(0, 0)));
  EXPECT_EQ(std::pair(previews[2].ImageWidth, previews[2].ImageHeight), (std::pair<int64_t, int64_t>(0, 0)));

  dto::ArticleDTO article;
  article.Image = "/media/known.png";
  mapper::AddImageSizes(article, size_of);
  EXPECT_EQ(std::pair(article.ImageWidth, article.ImageHeight), (std::pair<int64_t, int64_t>(300, 17)));
}

}  // namespace

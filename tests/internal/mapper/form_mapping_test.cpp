#include <gtest/gtest.h>

#include <vector>

#include "internal/mapper/article/article_form_mapping.h"
#include "internal/mapper/tag/tag_form_mapping.h"

namespace {

models::Article Stored() {
  return {.ID = 7,
          .URL = "go-intro",
          .Title = "Введение в Go",
          .PublishTime = "2021-03-05 14:30:00",
          .Text = "<p>Текст</p>",
          .PreviewText = {.String = "Коротко", .Valid = true},
          .IsActive = true,
          .Image = {.String = "", .Valid = true},
          .MetaKeywords = {.String = "", .Valid = false},
          .MetaDescription = {.String = "описание", .Valid = true}};
}

TEST(ConvertArticleModelToForm, CopiesTextsKeepsTheDateAloneAndChecksTheTags) {
  std::vector<models::Tag> tags = {{.ID = 3, .Tag = "Go", .URL = "go"}, {.ID = 9, .Tag = "PHP", .URL = "php"}};
  auto form = mapper::ConvertArticleModelToForm(Stored(), tags);
  ASSERT_TRUE(form.has_value()) << form.error().Message();
  EXPECT_EQ(form->ID, 7);
  EXPECT_EQ(form->Title, "Введение в Go");
  EXPECT_EQ(form->URL, "go-intro");
  EXPECT_EQ(form->Text, "<p>Текст</p>");
  EXPECT_EQ(form->PreviewText, "Коротко");
  EXPECT_EQ(form->Image, "");
  EXPECT_EQ(form->MetaKeywords, "");
  EXPECT_EQ(form->MetaDescription, "описание");
  EXPECT_TRUE(form->IsActive);
  EXPECT_EQ(form->PublishTime, "2021-03-05");  // the time of day is dropped
  EXPECT_TRUE(form->Tags.empty());
  EXPECT_EQ(form->ActiveTags, (std::map<int64_t, bool>{{3, true}, {9, true}}));
}

TEST(ConvertArticleModelToForm, GivesAnEmptyTagSetWithoutTagsAndFailsOnAnUnreadableDate) {
  auto form = mapper::ConvertArticleModelToForm(Stored(), {});
  ASSERT_TRUE(form.has_value());
  EXPECT_TRUE(form->ActiveTags.empty());

  models::Article broken = Stored();
  broken.PublishTime = "2021-02-29 10:00:00";
  auto failed = mapper::ConvertArticleModelToForm(broken, {});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Message(), "parsing time \"2021-02-29 10:00:00\": day out of range");
}

TEST(ConvertArticleFormToModel, StoresEmptyOptionalTextsAsNullAndDropsTags) {
  models::ArticleForm form{.ID = 5,
                           .Title = "T",
                           .Image = "",
                           .URL = "u",
                           .Text = "x",
                           .PreviewText = "p",
                           .MetaKeywords = "",
                           .MetaDescription = "d",
                           .IsActive = true,
                           .PublishTime = "2021-03-05",
                           .Tags = {"1", "2"},
                           .ActiveTags = {{1, true}}};
  EXPECT_EQ(mapper::ConvertArticleFormToModel(form),
            (models::Article{.ID = 5,
                             .URL = "u",
                             .Title = "T",
                             .PublishTime = "2021-03-05",
                             .Text = "x",
                             .PreviewText = {.String = "p", .Valid = true},
                             .IsActive = true,
                             .Image = {.String = "", .Valid = false},
                             .MetaKeywords = {.String = "", .Valid = false},
                             .MetaDescription = {.String = "d", .Valid = true}}));
}

TEST(ConvertTagFormToModel, CopiesTheThreeFields) {
  EXPECT_EQ(mapper::ConvertTagFormToModel({.ID = 4, .Tag = "Базы данных", .URL = "db"}),
            (models::Tag{.ID = 4, .Tag = "Базы данных", .URL = "db"}));
}

}  // namespace

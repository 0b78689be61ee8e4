#include "internal/dto/view_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "internal/dto/page_data.h"

namespace {

using TextFields = std::vector<std::pair<std::string, std::string>>;

// Reads every named text field of `record` and its ID, as a template would.
void ExpectFields(const view::Value& record, std::int64_t id, const TextFields& texts) {
  ASSERT_EQ(record.kind(), view::Value::Kind::Record);
  auto id_value = record.FieldOf("ID");
  ASSERT_TRUE(id_value.has_value()) << id_value.error().Message();
  EXPECT_EQ(id_value->AsInt(), id);
  for (const auto& [name, want] : texts) {
    auto value = record.FieldOf(name);
    ASSERT_TRUE(value.has_value()) << name << ": " << value.error().Message();
    EXPECT_EQ(value->AsText(), want) << name;
  }
}

TEST(ViewFields, TemplatesReadEveryFieldOfThePageRecords) {
  dto::PageData data;
  data.Set("article", dto::ArticleDTO{.ID = 11,
                                      .URL = "u",
                                      .Title = "t",
                                      .PublishTime = "5 марта 2021",
                                      .Text = "x",
                                      .Image = "i",
                                      .MetaKeywords = "k",
                                      .MetaDescription = "d",
                                      .PublishDate = "2021-03-05",
                                      .PublishDateTime = "2021-03-05T14:07:09Z"});
  data.Set("articles", std::vector<dto::ArticlePreviewDTO>{{.ID = 12,
                                                            .URL = "pu",
                                                            .Title = "pt",
                                                            .PublishTime = "31 декабря 2020",
                                                            .PreviewText = "pp",
                                                            .Image = "pi",
                                                            .PublishDate = "2020-12-31"}});
  data.Set("sidebarTags", std::vector<dto::TagDTO>{{.ID = 13, .URL = "php", .Tag = "PHP"}});

  const view::Value* article = data.Find("article");
  ASSERT_NE(article, nullptr);
  ExpectFields(*article, 11,
               {{"URL", "u"},
                {"Title", "t"},
                {"PublishTime", "5 марта 2021"},
                {"Text", "x"},
                {"Image", "i"},
                {"MetaKeywords", "k"},
                {"MetaDescription", "d"},
                {"PublishDate", "2021-03-05"},
                {"PublishDateTime", "2021-03-05T14:07:09Z"}});

  const view::Value* previews = data.Find("articles");
  ASSERT_NE(previews, nullptr);
  ASSERT_EQ(previews->Length().value_or(-1), 1);
  ExpectFields(previews->At(0), 12,
               {{"URL", "pu"}, {"Title", "pt"}, {"PublishTime", "31 декабря 2020"}, {"PreviewText", "pp"}, {"Image", "pi"},
                {"PublishDate", "2020-12-31"}});

  const view::Value* tags = data.Find("sidebarTags");
  ASSERT_NE(tags, nullptr);
  ASSERT_EQ(tags->Length().value_or(-1), 1);
  ExpectFields(tags->At(0), 13, {{"URL", "php"}, {"Tag", "PHP"}});
}

TEST(ViewFields, FieldsARecordDoesNotHaveAreErrors) {
  dto::PageData data;
  data.Set("article", dto::ArticleDTO{});
  data.Set("preview", dto::ArticlePreviewDTO{});
  data.Set("tag", dto::TagDTO{});
  const std::vector<std::pair<std::string, std::string>> missing = {
      {"article", "PreviewText"}, {"article", "IsActive"}, {"preview", "Text"},
      {"preview", "MetaKeywords"}, {"tag", "Title"},      {"tag", "id"}};
  for (const auto& [key, field] : missing) {
    const view::Value* record = data.Find(key);
    ASSERT_NE(record, nullptr) << key;
    EXPECT_FALSE(record->FieldOf(field).has_value()) << key << "." << field;
  }
}

}  // namespace

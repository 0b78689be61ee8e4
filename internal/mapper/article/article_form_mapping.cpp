#include "internal/mapper/article/article_form_mapping.h"

#include <utility>

#include "internal/helpers/datetime/datetime.h"

namespace mapper {
namespace {

models::NullString Optional(std::string text) {
  bool present = !text.empty();
  return {std::move(text), present};
}

}  // namespace

errors::Result<models::ArticleForm> ConvertArticleModelToForm(models::Article a, std::span<const models::Tag> tags) {
  auto time = helpers::ParseDateTime(a.PublishTime);
  if (!time) return errors::Fail(time.error());
  models::ArticleForm form{
      .ID = a.ID,
      .Title = std::move(a.Title),
      .Image = std::move(a.Image.String),
      .URL = std::move(a.URL),
      .Text = std::move(a.Text),
      .PreviewText = std::move(a.PreviewText.String),
      .MetaKeywords = std::move(a.MetaKeywords.String),
      .MetaDescription = std::move(a.MetaDescription.String),
      .IsActive = a.IsActive,
      .PublishTime = helpers::FormatDateForm(*time),
      .Tags = {},
      .ActiveTags = {},
  };
  for (const models::Tag& tag : tags) form.ActiveTags[tag.ID] = true;
  return form;
}

models::Article ConvertArticleFormToModel(models::ArticleForm f) {
  return models::Article{
      .ID = f.ID,
      .URL = std::move(f.URL),
      .Title = std::move(f.Title),
      .PublishTime = std::move(f.PublishTime),
      .Text = std::move(f.Text),
      .PreviewText = Optional(std::move(f.PreviewText)),
      .IsActive = f.IsActive,
      .Image = Optional(std::move(f.Image)),
      .MetaKeywords = Optional(std::move(f.MetaKeywords)),
      .MetaDescription = Optional(std::move(f.MetaDescription)),
  };
}

}  // namespace mapper

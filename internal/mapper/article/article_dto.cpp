#include "internal/mapper/article/article_dto.h"

#include "internal/helpers/datetime/datetime.h"

namespace mapper {
namespace {

errors::Result<dto::ArticlePreviewDTO> ConvertArticlePreviewModelToDTO(const models::ArticlePreview& preview) {
  auto time = helpers::ParseDateTime(preview.PublishTime);
  if (!time) return errors::Fail(time.error());
  return dto::ArticlePreviewDTO{
      .ID = preview.ID,
      .URL = preview.URL,
      .Title = preview.Title,
      .PublishTime = helpers::FormatDateStr(*time),
      .PreviewText = preview.PreviewText.String,
      .Image = preview.Image.String,
      .PublishDate = helpers::FormatDateForm(*time),
  };
}

template <class Record, class Model>
errors::Result<std::vector<Record>> ConvertAll(std::span<const Model> models,
                                               errors::Result<Record> (*convert)(const Model&)) {
  std::vector<Record> records;
  records.reserve(models.size());
  for (const Model& model : models) {
    auto record = convert(model);
    if (!record) return errors::Fail(record.error());
    records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace

errors::Result<dto::ArticleDTO> ConvertArticleModelToDTO(const models::Article& article) {
  auto time = helpers::ParseDateTime(article.PublishTime);
  if (!time) return errors::Fail(time.error());
  return dto::ArticleDTO{
      .ID = article.ID,
      .URL = article.URL,
      .Title = article.Title,
      .PublishTime = helpers::FormatDateStr(*time),
      .Text = article.Text,
      .Image = article.Image.String,
      .MetaKeywords = article.MetaKeywords.String,
      .MetaDescription = article.MetaDescription.String,
      .PublishDate = helpers::FormatDateForm(*time),
      .PublishDateTime = helpers::FormatDateTimeRFC3339(*time),
  };
}

errors::Result<std::vector<dto::ArticleDTO>> ConvertArticleModelsToDTO(std::span<const models::Article> articles) {
  return ConvertAll(articles, ConvertArticleModelToDTO);
}

errors::Result<std::vector<dto::ArticlePreviewDTO>> ConvertArticlePreviewModelsToDTO(
    std::span<const models::ArticlePreview> previews) {
  return ConvertAll(previews, ConvertArticlePreviewModelToDTO);
}

namespace {

template <class Record>
void AddImageSize(Record& record, const PictureSizeOf& size_of) {
  if (record.Image.empty()) return;
  if (std::optional<picture::Size> size = size_of(record.Image)) {
    record.ImageWidth = size->width;
    record.ImageHeight = size->height;
  }
}

}  // namespace

void AddImageSizes(dto::ArticleDTO& article, const PictureSizeOf& size_of) { AddImageSize(article, size_of); }

void AddImageSizes(std::span<dto::ArticlePreviewDTO> previews, const PictureSizeOf& size_of) {
  for (dto::ArticlePreviewDTO& preview : previews) AddImageSize(preview, size_of);
}

}  // namespace mapper

#include "internal/mapper/article/article_dto.h"

#include "internal/helpers/datetime/datetime.h"
#include "internal/mapper/article/text_pictures.h"
#include "lib/view/escape.h"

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

void AddImageSources(dto::ArticleDTO& article, const PictureSourcesOf& sources_of) {
  if (article.Image.empty() || !sources_of) return;
  std::optional<dto::PictureSources> sources = sources_of(article.Image);
  if (!sources) return;
  article.ImageWidth = sources->Width;  // upright, as the variants are
  article.ImageHeight = sources->Height;
  std::string alt;
  view::escape::Html(alt, article.ImageAlt);
  article.ImagePicture = PictureElement(*sources, kArticleColumnSizes,
                                        "<img class=\"post__image\" src=\"" + article.Image + "\"",
                                        " alt=\"" + alt + "\" fetchpriority=\"high\" decoding=\"async\"" +
                                            SizeAttributes(*sources));
}

void AddImageSources(std::span<dto::ArticlePreviewDTO> previews, const PictureSourcesOf& sources_of) {
  if (!sources_of) return;
  for (std::size_t at = 0; at < previews.size(); ++at) {
    dto::ArticlePreviewDTO& preview = previews[at];
    if (preview.Image.empty()) continue;
    std::optional<dto::PictureSources> sources = sources_of(preview.Image);
    if (!sources) continue;
    preview.ImageWidth = sources->Width;
    preview.ImageHeight = sources->Height;
    // The first row of the grid is on the first screen; the first card's
    // picture is the one a reader sees first.
    const std::string_view loading = at == 0                    ? " fetchpriority=\"high\""
                                     : at < kCardsOnFirstScreen ? ""
                                                                : " loading=\"lazy\"";
    preview.ImagePicture =
        PictureElement(*sources, kCardSizes, "<img src=\"" + preview.Image + "\"",
                       " alt=\"\"" + std::string(loading) + " decoding=\"async\"" + SizeAttributes(*sources));
  }
}

void AddSidebarImageSources(std::span<dto::ArticlePreviewDTO> previews, const PictureSourcesOf& sources_of) {
  if (!sources_of) return;
  for (dto::ArticlePreviewDTO& preview : previews) {
    if (preview.Image.empty()) continue;
    std::optional<dto::PictureSources> sources = sources_of(preview.Image);
    if (!sources) continue;
    preview.ImageWidth = sources->Width;
    preview.ImageHeight = sources->Height;
    preview.ImagePicture = PictureElement(*sources, kSidebarSizes, "<img src=\"" + preview.Image + "\"",
                                          " alt=\"\" loading=\"lazy\" decoding=\"async\"" + SizeAttributes(*sources));
  }
}

void AddImageSizes(dto::ArticleDTO& article, const PictureSizeOf& size_of) { AddImageSize(article, size_of); }

void AddImageSizes(std::span<dto::ArticlePreviewDTO> previews, const PictureSizeOf& size_of) {
  for (dto::ArticlePreviewDTO& preview : previews) AddImageSize(preview, size_of);
}

}  // namespace mapper

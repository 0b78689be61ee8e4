#include "internal/mapper/feed/feed_entries.h"

#include <string>

#include "internal/helpers/address/address.h"
#include "internal/helpers/datetime/datetime.h"
#include "internal/helpers/xml/xml_text.h"
#include "internal/mapper/article/text_pictures.h"
#include "internal/site.h"

namespace mapper {

std::string FeedID(std::string_view specific) {
  std::string id = "tag:";
  id += site::kSiteDomain;
  id += ",2020:";
  id += specific;
  return id;
}

errors::Result<std::vector<dto::FeedEntryDTO>> ConvertArticleModelsToFeedEntries(
    std::span<const models::Article> articles, std::string_view site, const PictureSourcesOf& sources_of) {
  std::vector<dto::FeedEntryDTO> entries;
  entries.reserve(articles.size());
  for (const models::Article& article : articles) {
    auto time = helpers::ParseDateTime(article.PublishTime);
    if (!time) return errors::Fail(time.error());
    entries.push_back({
        .ID = FeedID("article/" + std::to_string(article.ID)),
        .URL = helpers::XmlText(helpers::ArticleAddress(site, article.URL)),
        .Title = helpers::XmlText(article.Title),
        .Published = helpers::FormatDateTimeRFC3339(*time),
        .Summary = helpers::XmlText(article.PreviewText.String),
        .Content = helpers::XmlText(ShareTextPictures(article.Text, sources_of)),
    });
  }
  return entries;
}

}  // namespace mapper

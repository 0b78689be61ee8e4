#include "internal/services/federation/article_facts.h"

#include "internal/helpers/address/address.h"
#include "internal/helpers/datetime/datetime.h"
#include "internal/helpers/html/tag_balance.h"
#include "lib/strings/ascii.h"

namespace federation {
namespace {

// A hashtag cannot hold spaces: "Базы данных" is #Базыданных.
std::string Hashtag(std::string_view tag) {
  std::string name = "#";
  for (char c : tag) {
    if (c != ' ' && c != '\t') name.push_back(c);
  }
  return name;
}

}  // namespace

std::string_view PictureType(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  const size_t dot = address.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string extension = strings::AsciiLower(address.substr(dot + 1));
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"png", "image/png"},     {"gif", "image/gif"},
      {"webp", "image/webp"}, {"avif", "image/avif"}, {"svg", "image/svg+xml"},
  };
  for (const auto& [name, type] : kTypes) {
    if (extension == name) return type;
  }
  return {};
}

errors::Result<ArticleFacts> ArticleFactsOf(std::string_view site, const models::ArticlePreview& article,
                                            std::string_view text, const std::vector<models::Tag>& tags) {
  auto published = helpers::ParseDateTime(article.PublishTime);
  if (!published) return errors::Fail(published.error());
  ArticleFacts facts{.url = helpers::ArticleAddress(site, article.URL),
                     .title = article.Title,
                     // Closed as on the page, so that what the text leaves open cannot run on.
                     .content = helpers::CloseOpenTags(std::string(text)),
                     .summary = article.PreviewText.String,
                     .published = helpers::FormatDateTimeRFC3339(*published),
                     .tags = {},
                     .image = {},
                     .image_type = {}};
  for (const models::Tag& tag : tags) facts.tags.push_back({Hashtag(tag.Tag), helpers::TagAddress(site, tag.URL)});
  if (!article.Image.String.empty()) {
    facts.image = helpers::AbsoluteAddress(site, article.Image.String);
    facts.image_type = PictureType(article.Image.String);
  }
  return facts;
}

errors::Result<ArticleFacts> ArticleFactsOf(std::string_view site, const models::Article& article,
                                            const std::vector<models::Tag>& tags) {
  const models::ArticlePreview preview{.ID = article.ID,
                                       .URL = article.URL,
                                       .Title = article.Title,
                                       .PublishTime = article.PublishTime,
                                       .PreviewText = article.PreviewText,
                                       .Image = article.Image};
  return ArticleFactsOf(site, preview, article.Text, tags);
}

}  // namespace federation

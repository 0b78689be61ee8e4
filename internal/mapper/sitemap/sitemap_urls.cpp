#include "internal/mapper/sitemap/sitemap_urls.h"

#include <optional>

#include "internal/helpers/address/address.h"
#include "internal/helpers/datetime/datetime.h"
#include "internal/helpers/xml/xml_text.h"

namespace mapper {

errors::Result<std::vector<dto::SitemapURLDTO>> ConvertPublishedPagesToSitemap(
    std::span<const models::PublishedPage> pages, std::string_view site) {
  using Kind = models::PublishedPage::PageKind;
  std::vector<dto::SitemapURLDTO> urls;
  urls.reserve(pages.size() + 1);
  urls.push_back({.Loc = helpers::XmlText(helpers::MainPageAddress(site)), .LastMod = {}});
  std::optional<helpers::Time> newest;
  for (const models::PublishedPage& page : pages) {
    auto time = helpers::ParseDateTime(page.PublishTime);
    if (!time) return errors::Fail(time.error());
    if (page.Kind == Kind::Article && (!newest || *time > *newest)) newest = *time;
    std::string address =
        page.Kind == Kind::Tag ? helpers::TagAddress(site, page.URL) : helpers::ArticleAddress(site, page.URL);
    urls.push_back({.Loc = helpers::XmlText(address), .LastMod = helpers::FormatDateTimeRFC3339(*time)});
  }
  if (newest) urls.front().LastMod = helpers::FormatDateTimeRFC3339(*newest);
  return urls;
}

}  // namespace mapper

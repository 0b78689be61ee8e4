#pragma once

#include <string>

namespace dto {

// One article in an Atom feed. Every text is fit for XML (helpers::XmlText);
// the template escapes markup.
struct FeedEntryDTO {
  std::string ID;         // a tag: URI that survives renames and moves
  std::string URL;        // the absolute address of the article's page
  std::string Title;
  std::string Published;  // RFC 3339, UTC
  std::string Summary;    // the preview text; empty when there is none
  std::string Content;    // the article's HTML, printed as escaped text

  friend bool operator==(const FeedEntryDTO&, const FeedEntryDTO&) = default;
};

// One address of the sitemap.
struct SitemapURLDTO {
  std::string Loc;      // absolute
  std::string LastMod;  // RFC 3339, UTC; empty when unknown

  friend bool operator==(const SitemapURLDTO&, const SitemapURLDTO&) = default;
};

}  // namespace dto

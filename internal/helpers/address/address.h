#pragma once

// Absolute addresses of the site's pages, for what is read away from the
// page itself: feeds, the sitemap, canonical and share links. `site` is the
// configured address without a trailing "/" (IEnv::GetSiteURL).

#include <string>
#include <string_view>

namespace helpers {

// A stored URL name as one path segment. What may not stand in a segment
// ("/", "?", "#", spaces, non-ASCII, ...) is percent-encoded; "%" is kept,
// as the page links do, since the router matches parameters undecoded.
std::string PathSegment(std::string_view name);

std::string MainPageAddress(std::string_view site);                       // site + "/"
std::string ArticleAddress(std::string_view site, std::string_view url);  // site + "/article/" + url
std::string TagAddress(std::string_view site, std::string_view url);      // site + "/tag/" + url
std::string TagFeedAddress(std::string_view site, std::string_view url);  // the tag's address + "/feed.xml"

// An address as stored for a picture, made absolute: one with a scheme is
// kept, "//host/x" takes the site's scheme, "/x" and "x" are put under the
// site. What may not stand in a URL is percent-encoded. Empty stays empty.
std::string AbsoluteAddress(std::string_view site, std::string_view ref);

}  // namespace helpers

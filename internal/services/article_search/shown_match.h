#pragma once

#include <string>
#include <string_view>

#include "lib/search/search.h"

namespace article_search {

// What a result shows of where it matched, as trusted HTML (escaped text
// with <mark>ed words).
struct ShownMatch {
  std::string title;    // the whole title, its matched words marked
  std::string snippet;  // from the field that marks most of the query
};

// The snippet comes from whichever of the list text (`preview`) and the
// article's plain text marks more distinct words of the query, the article's
// text on a tie; when neither marks any (only the title or a tag name
// matched), it is the start of the list text, or of the text without one.
ShownMatch ShowMatch(const search::Index& index, const search::Page& page, std::string_view title,
                     std::string_view preview, std::string_view text);

}  // namespace article_search

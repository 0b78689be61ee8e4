#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The ways into a long article: an anchor on each of its headings and a
// list of contents.
namespace helpers {

// From this many headings on, an article gets a list of contents.
inline constexpr std::size_t kContentsFrom = 3;

struct OutlineHeading {
  int level = 2;    // 2 or 3
  std::string id;   // the heading's id attribute: its own, or one from its text
  std::string text; // its text, markup removed and white space made single spaces

  bool operator==(const OutlineHeading&) const = default;
};

struct Outline {
  std::string html;                       // the text with ids, anchors and contents
  std::vector<OutlineHeading> headings;   // every anchored heading, in text order
};

// Reads an article's HTML (highlighted and closed, as the page prints it)
// with the browser-like tokenizer of internal/helpers/html, so that markup
// inside comments, scripts and other raw text is left alone. Every <h2> and
// <h3> with some text gets an id, unless it has one (a page-unique id from
// its text, see HeadingID), and, just before its end, a "#" link to itself
// (named "Ссылка на раздел": the heading around it says which)
// that the stylesheet shows on hover and focus. A heading whose own id is
// not plain ASCII letters, digits, '-', '_', '.' or ':' is left as it is.
// With kContentsFrom headings or more, a <nav class="contents"> listing them
// (an <h3> under the <h2> before it) stands before the first one, so that
// the opening paragraph comes first.
Outline OutlineArticle(std::string_view html);

}  // namespace helpers

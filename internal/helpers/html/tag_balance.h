#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether an article's stored HTML keeps its markup to itself. The page
// prints the text inside its own element; an element the text leaves open
// takes the sidebar and the footer in, and an end tag it has too many
// closes the page's own element. Both are read the way a browser's HTML
// parser reads them (internal/helpers/html/README.md).
namespace helpers {

struct UnclosedTag {
  enum class Kind {
    kNotClosed,    // an element, or a comment, whose end never comes
    kStrayEndTag,  // an end tag that closes nothing of the text
    kCutOff,       // the text ends inside a tag
  };

  // The element's name in lower case; "!--" for a comment. For a cut-off
  // tag, how it begins after its '<': "div", "/div", or "!" or "?" for a
  // <!...> or <?...> that never gets its '>'.
  std::string name;
  int line = 0;  // of the tag's '<', from 1
  Kind kind = Kind::kNotClosed;

  bool operator==(const UnclosedTag&) const = default;
};

// What the text leaves unbalanced, in text order. Not reported: void
// elements (<br>, <img>, ...), elements whose end tag may be left out
// (<p>, <li>, <td>, ...), which the browser closes without a word, and
// </br>, which it reads as <br>.
std::vector<UnclosedTag> UnclosedTags(std::string_view html);

// The text as a browser would read it standing alone, made safe to print
// inside a page: what it leaves open is closed at its end, in order
// (innermost first); stray end tags and a tag it ends inside are dropped
// (a stray </p>, of which a browser makes an empty paragraph, stays).
// Elements that an outer end tag closes inside the text stay as written.
// A text with nothing to mend comes back byte for byte.
std::string CloseOpenTags(std::string_view html);

// One Russian line per entry of UnclosedTags, for the article form:
//   Не закрыт тег <div>, строка 3
//   Лишний закрывающий тег </div>, строка 7
//   Не закончен тег <img, строка 9
//   Не закрыт комментарий <!--, строка 12
std::vector<std::string> TagBalanceMessages(std::string_view html);

}  // namespace helpers

// The HTML and URL escapers copy long unescaped runs whole; every special
// byte must still be found wherever it stands in the text.
#include "lib/view/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string OneByOne(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      case '\0': out += "\xEF\xBF\xBD"; break;
      default: out += c;
    }
  }
  return out;
}

TEST(HtmlEscapeScan, FindsSpecialBytesAtEveryPosition) {
  const std::string filler = "Привет, мир! abcdefghijklmnopqrstuvwxyz0123456789";
  for (char special : {'&', '<', '>', '"', '\'', '\0'}) {
    for (size_t length : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{33}, size_t{48}}) {
      for (size_t at = 0; at < length; ++at) {
        std::string text = filler.substr(0, length);
        text[at] = special;
        if (at + 5 < length) text[at + 5] = special;  // a second one in the same block
        std::string out = "keep:";
        view::escape::Html(out, text);
        ASSERT_EQ(out, "keep:" + OneByOne(text)) << "special " << int(special) << " at " << at << " of " << length;
      }
    }
  }
  std::string out;
  view::escape::Html(out, "");
  EXPECT_EQ(out, "");
}

TEST(URLNormalizeScan, KeepsRunsAndEncodesTheRest) {
  std::string out;
  view::escape::URLNormalize(out, "/tag/c++ & go's?q=a b\x01");
  EXPECT_EQ(out, "/tag/c++%20&amp;%20go&#39;s?q=a%20b%01");
}

}  // namespace

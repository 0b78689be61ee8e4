// Which <img> of an article's text are offered in their variants, and
// that every other byte of the text stays as written.
#include "internal/mapper/article/text_pictures.h"

#include <gtest/gtest.h>

namespace {

constexpr std::string_view kOurs = "/media/0123456789abcdef0123456789abcdef.png";

std::optional<dto::PictureSources> Sources(std::string_view address) {
  if (address != kOurs) return std::nullopt;
  return dto::PictureSources{.Avif = "/m/a 480w", .Webp = "/m/w 480w", .Own = "/m/o 480w", .Share = "/m/o-1600.png",
                             .Width = 480, .Height = 270};
}

const std::string kSources =
    "<picture><source type=\"image/avif\" srcset=\"/m/a 480w\" sizes=\"" + std::string(mapper::kArticleColumnSizes) +
    "\"><source type=\"image/webp\" srcset=\"/m/w 480w\" sizes=\"" + std::string(mapper::kArticleColumnSizes) + "\">";
const std::string kOwnSrcset = " srcset=\"/m/o 480w\" sizes=\"" + std::string(mapper::kArticleColumnSizes) + "\"";

TEST(TextPictures, OnlyOurPicturesOutsideAPictureAreOffered) {
  const std::string ours(kOurs);
  struct Case {
    const char* name;
    std::string html;
    std::string offered;  // empty: kept as it is
  } cases[] = {
      {"ours", "<p><img src=\"" + ours + "\" alt=\"a\"></p>",
       "<p>" + kSources + "<img src=\"" + ours + "\" alt=\"a\"" + kOwnSrcset +
           " width=\"480\" height=\"270\" loading=\"lazy\" decoding=\"async\"></picture></p>"},
      {"upper case, single quotes, self-closing, its own size and loading kept",
       "<IMG SRC='" + ours + "' width=\"10\" height=\"5\" loading=\"eager\" />",
       kSources + "<IMG SRC='" + ours + "' width=\"10\" height=\"5\" loading=\"eager\"" + kOwnSrcset +
           " decoding=\"async\"></picture>"},
      {"unquoted src, a '>' inside another attribute", "<img title=\"a>b\" src=" + ours + ">",
       kSources + "<img title=\"a>b\" src=" + ours + kOwnSrcset +
           " width=\"480\" height=\"270\" loading=\"lazy\" decoding=\"async\"></picture>"},
      {"another host", "<img src=\"https://example.org/x.png\">", ""},
      {"an old path", "<img src=\"/img/x.png\">", ""},
      {"ours with a srcset of its own", "<img src=\"" + ours + "\" srcset=\"/x.png 2x\">", ""},
      {"ours inside a picture", "<picture><source srcset=\"/x.avif\"><img src=\"" + ours + "\"></picture>", ""},
      {"ours in a comment", "<!-- <img src=\"" + ours + "\"> -->", ""},
      {"an unclosed tag", "<p><img src=\"" + ours + "\"", ""},
      {"an open quote", "<img src=\"" + ours + "\" alt=\"x>", ""},
      {"not an img", "<imgx src=\"" + ours + "\">", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mapper::OfferTextPictures(c.html, Sources), c.offered.empty() ? c.html : c.offered);
  }
  // After a picture is closed, the next one is offered again.
  const std::string after = "<picture><img src=\"/x.png\"></picture><img src=\"" + ours + "\">";
  EXPECT_EQ(mapper::OfferTextPictures(after, Sources),
            "<picture><img src=\"/x.png\"></picture>" + kSources + "<img src=\"" + ours + "\"" + kOwnSrcset +
                " width=\"480\" height=\"270\" loading=\"lazy\" decoding=\"async\"></picture>");
  EXPECT_EQ(mapper::OfferTextPictures("<img src=\"" + ours + "\">", {}), "<img src=\"" + ours + "\">")
      << "no media store: nothing changes";
}

TEST(TextPictures, FeedsTakeThe1600Variant) {
  const std::string ours(kOurs);
  EXPECT_EQ(mapper::ShareTextPictures("<p><img alt=\"a\" src=\"" + ours + "\" width=\"3\"></p><img src=\"/y.png\">",
                                      Sources),
            "<p><img alt=\"a\" src=\"/m/o-1600.png\" width=\"3\"></p><img src=\"/y.png\">");
  auto narrow = [](std::string_view address) {
    std::optional<dto::PictureSources> sources = Sources(address);
    if (sources) sources->Share.clear();  // a picture narrower than 1600
    return sources;
  };
  EXPECT_EQ(mapper::ShareTextPictures("<img src=\"" + ours + "\">", narrow), "<img src=\"" + ours + "\">");
}

}  // namespace

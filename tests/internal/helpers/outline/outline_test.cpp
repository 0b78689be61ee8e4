#include "internal/helpers/outline/outline.h"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace helpers {
void PrintTo(const OutlineHeading& h, std::ostream* out) { *out << "{h" << h.level << " #" << h.id << " " << h.text << "}"; }
}  // namespace helpers

namespace {

using helpers::OutlineArticle;
using helpers::OutlineHeading;

// The "#" link the outline puts at the end of a heading.
std::string Anchor(const std::string& id) {
  return "<a class=\"heading-anchor\" href=\"#" + id + "\" aria-label=\"Ссылка на раздел\">#</a>";
}

struct AnchorCase {
  std::string name;
  std::string html;
  std::string outlined;  // the text the outline gives; the text itself when empty
  std::vector<OutlineHeading> headings;
};

void PrintTo(const AnchorCase& c, std::ostream* out) { *out << c.name; }

class AnchorsHeadings : public testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorsHeadings, GivesEachHeadingAnIdAndALinkToIt) {
  const AnchorCase& c = GetParam();
  helpers::Outline outline = OutlineArticle(c.html);
  EXPECT_EQ(outline.html, c.outlined.empty() ? c.html : c.outlined);
  EXPECT_EQ(outline.headings, c.headings);
}

INSTANTIATE_TEST_SUITE_P(
    Headings, AnchorsHeadings,
    testing::Values(
        AnchorCase{"NoHeadings", "<p>text</p><h1>title</h1><h4>small</h4>", "", {}},
        AnchorCase{"TwoLevels",
                   "<p>lead</p><h2>Горутина — это дёшево</h2><p>a</p><h3>Пример</h3>",
                   "<p>lead</p><h2 id=\"gorutina-eto-deshevo\">Горутина — это дёшево" +
                       Anchor("gorutina-eto-deshevo") + "</h2><p>a</p><h3 id=\"primer\">Пример" +
                       Anchor("primer") + "</h3>",
                   {{2, "gorutina-eto-deshevo", "Горутина — это дёшево"}, {3, "primer", "Пример"}}},
        // Attributes stay; the text is the heading's text without markup, white space squeezed.
        AnchorCase{"MarkupInside",
                   "<H2 class=\"x\">\n  Режим <code>strict_types</code>&nbsp;и <b>PHP&nbsp;8</b>\n</H2>",
                   "<H2 id=\"rezhim-strict-types-i-php-8\" class=\"x\">\n  Режим <code>strict_types</code>&nbsp;и "
                   "<b>PHP&nbsp;8</b>\n" +
                       Anchor("rezhim-strict-types-i-php-8") + "</H2>",
                   {{2, "rezhim-strict-types-i-php-8", "Режим strict_types и PHP 8"}}},
        // The text is decoded for the outline; the page keeps it as written.
        AnchorCase{"EntitiesInTheText", "<h2>a &lt;b&gt; \"c\" &amp; 'd'</h2>",
                   "<h2 id=\"a-b-c-d\">a &lt;b&gt; \"c\" &amp; 'd'" + Anchor("a-b-c-d") + "</h2>",
                   {{2, "a-b-c-d", "a <b> \"c\" & 'd'"}}},
        AnchorCase{"OwnIdKept", "<h2 class=\"t\" id=\"my-own\">Свой</h2>",
                   "<h2 class=\"t\" id=\"my-own\">Свой" + Anchor("my-own") + "</h2>",
                   {{2, "my-own", "Свой"}}},
        // An id a link cannot name as it is: the heading stays as written.
        AnchorCase{"OwnIdNotPlain", "<h2 id=\"два слова\">A</h2><h3 id=\"\">B</h3>", "", {}},
        // Ids are unique on the page: alike headings are numbered, and so is
        // one whose id another element of the text already has.
        AnchorCase{"UniqueIds", "<p id=\"itogi\">x</p><h2>Итоги</h2><h3>Итоги</h3>",
                   "<p id=\"itogi\">x</p><h2 id=\"itogi-2\">Итоги" + Anchor("itogi-2") +
                       "</h2><h3 id=\"itogi-3\">Итоги" + Anchor("itogi-3") + "</h3>",
                   {{2, "itogi-2", "Итоги"}, {3, "itogi-3", "Итоги"}}},
        // A heading without text is no place to link to.
        AnchorCase{"EmptyHeadings", "<h2></h2><h3> <img src=\"/a.png\" alt=\"\"> </h3><h2>&nbsp;</h2>", "", {}},
        // What a browser does not read as a heading is left alone.
        AnchorCase{"NotMarkup",
                   "<!-- <h2>comment</h2> --><script>document.write('<h2>script</h2>')</script>"
                   "<textarea><h2>textarea</h2></textarea><pre><code>&lt;h2&gt;code&lt;/h2&gt;</code></pre>",
                   "",
                   {}},
        // Any heading's tag ends the heading open before it, as in a browser.
        AnchorCase{"ClosedByAnotherHeading", "<h2>A<h3>B</h2>C",
                   "<h2 id=\"a\">A" + Anchor("a") + "<h3 id=\"b\">B" + Anchor("b") + "</h2>C",
                   {{2, "a", "A"}, {3, "b", "B"}}},
        AnchorCase{"LeftOpenAtTheEnd", "<p>x</p><h3>Хвост", "<p>x</p><h3 id=\"hvost\">Хвост" + Anchor("hvost"),
                   {{3, "hvost", "Хвост"}}},
        // A tag the text ends inside stops the reading; what came before keeps its anchor.
        AnchorCase{"CutOffTag", "<h2>A</h2><img src=\"x", "<h2 id=\"a\">A" + Anchor("a") + "</h2><img src=\"x",
                   {{2, "a", "A"}}}),
    [](const testing::TestParamInfo<AnchorCase>& info) { return info.param.name; });

TEST(Contents, ListsThreeOrMoreHeadingsBeforeTheFirstWithH3sUnderTheirH2) {
  const std::string html = "<p>Вступление.</p><h2>Один</h2><p>1</p><h3>Деталь</h3><h3>Ещё</h3><h2>Два</h2>";
  helpers::Outline outline = OutlineArticle(html);
  ASSERT_EQ(outline.headings.size(), 4u);
  const std::string contents =
      "<nav class=\"contents\" aria-label=\"Содержание\">\n<p class=\"contents__title\">Содержание</p>\n"
      "<ol>\n<li><a href=\"#odin\">Один</a><ol>\n<li><a href=\"#detal\">Деталь</a></li>\n"
      "<li><a href=\"#esche\">Ещё</a></li></ol></li>\n<li><a href=\"#dva\">Два</a></li>\n</ol>\n</nav>\n";
  EXPECT_EQ(outline.html.substr(0, outline.html.find("<h2")), "<p>Вступление.</p>" + contents);
  EXPECT_EQ(outline.html.find("<nav"), outline.html.rfind("<nav"));

  // The entries are the headings' text, escaped again.
  const std::string escaped = OutlineArticle("<h2>a &lt;b&gt; &amp; \"c\"</h2><h2>d</h2><h2>e</h2>").html;
  EXPECT_NE(escaped.find("<li><a href=\"#a-b-c\">a &lt;b&gt; &amp; &#34;c&#34;</a>"), std::string::npos) << escaped;
}

TEST(Contents, NeedsThreeHeadingsAndNestsOnlyUnderAnH2) {
  struct Case {
    const char* html;
    const char* list;  // the <li> and <ol> tags of the contents, in order; empty: no contents
  };
  const Case cases[] = {
      {"<h2>a</h2><h3>b</h3>", ""},
      {"<h2>a</h2><h2></h2><h3>b</h3>", ""},  // an empty heading does not count
      {"<h2>a</h2><h2>b</h2><h2>c</h2>", "<ol><li></li><li></li><li></li></ol>"},
      // <h3>s before the first <h2> stand on their own.
      {"<h3>a</h3><h3>b</h3><h2>c</h2><h3>d</h3>", "<ol><li></li><li></li><li><ol><li></li></ol></li></ol>"},
  };
  for (const Case& c : cases) {
    const std::string outlined = OutlineArticle(c.html).html;
    const std::size_t begin = outlined.find("<nav");
    std::string list;
    if (begin != std::string::npos) {
      const std::string nav = outlined.substr(begin, outlined.find("</nav>") - begin);
      static const std::regex kListTag(R"(<(/?)(ol|li)\b[^>]*>)");
      for (std::sregex_iterator m(nav.begin(), nav.end(), kListTag), end; m != end; ++m) {
        list += "<" + (*m)[1].str() + (*m)[2].str() + ">";
      }
    }
    EXPECT_EQ(list, c.list) << c.html;
  }
}

}  // namespace

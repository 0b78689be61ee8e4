#include "internal/helpers/html/tag_balance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "internal/helpers/html/detail/balance_walk.h"

namespace helpers {
// Printed by name in failures.
void PrintTo(const UnclosedTag& tag, std::ostream* out) {
  static constexpr const char* kKinds[] = {"not closed", "stray end tag", "cut off"};
  *out << "{" << tag.name << ", line " << tag.line << ", " << kKinds[static_cast<int>(tag.kind)] << "}";
}
}  // namespace helpers

namespace {

using helpers::CloseOpenTags;
using helpers::TagBalanceMessages;
using helpers::UnclosedTag;
using helpers::UnclosedTags;
using Kind = UnclosedTag::Kind;

constexpr Kind kStray = Kind::kStrayEndTag;
constexpr Kind kCut = Kind::kCutOff;

struct BalanceCase {
  std::string name;
  std::string html;
  std::vector<UnclosedTag> unclosed;
  std::string closed = {};  // CloseOpenTags; the text itself when empty
};

class ReadsBalance : public testing::TestWithParam<BalanceCase> {};

TEST_P(ReadsBalance, FindsWhatIsLeftOpenAndClosesIt) {
  const auto& c = GetParam();
  EXPECT_EQ(UnclosedTags(c.html), c.unclosed);
  const std::string closed = CloseOpenTags(c.html);
  EXPECT_EQ(closed, c.closed.empty() ? c.html : c.closed);
  // Once closed, there is nothing left to close or drop.
  EXPECT_EQ(CloseOpenTags(closed), closed);
}

INSTANTIATE_TEST_SUITE_P(
    Balanced, ReadsBalance,
    testing::Values(
        BalanceCase{"Nested", "<div class=\"a\"><p>a <b>b</b></p><ul><li>c</li></ul></div>\n", {}},
        // The browser closes these itself: before </div>, at the end, or
        // where the next sibling starts.
        BalanceCase{"OptionalEndTags",
                    "<ul><li>a<li>b</ul><div><p>x</div><p>y<table><thead><tr><th>h<tbody><tr><td>1<td>2</table>"
                    "<dl><dt>a<dd>b</dl><select><optgroup label=g><option>1<option>2</select>"
                    "<ruby>a<rp>(<rt>b<rp>)</ruby><p>left open at the end",
                    {}},
        BalanceCase{"VoidElements",
                    "<br><img src=x><hr><input><meta charset=utf-8><link rel=x><source><wbr><embed><track>"
                    "<param><base><table><colgroup><col></table><map><area></map>",
                    {}},
        BalanceCase{"SelfClosingVoid", "<br/><img src=x />", {}},
        BalanceCase{"CaseOfNames", "<DIV><P>a</p></Div>", {}},
        BalanceCase{"Comments", "<!-- <div> --><!----><!-->x<!-- a --!>", {}},
        BalanceCase{"DoctypeAndProcessingInstruction", "<!DOCTYPE html><?php echo '<div>' ?>", {}},
        BalanceCase{"RawText", "<script>if (a<b) w('<div>')</script><style>a>b{}</style><textarea><div></textarea>"
                               "<title><b></title>", {}},
        BalanceCase{"TagsInCodeBlocksAreTags", "<pre><code>a <b>b</b> &lt;div&gt;</code></pre>", {}},
        BalanceCase{"LessThanSignsOfText", "<p>ch <- 1; a < 5 <= b << 2</p>", {}},
        BalanceCase{"Svg", "<svg viewBox=\"0 0 1 1\"><path d=\"M0\"/><g><circle r=1 /></g></svg>", {}},
        BalanceCase{"BrEndTagIsABreak", "a</br>b", {}},
        BalanceCase{"FormEndsWithoutTheElementsInIt", "<form><div>x</form></div>", {}},
        // The browser carries the <b> into the block and ends it there.
        BalanceCase{"FormattingAroundABlock", "<b><div>x</b></div>", {}},
        BalanceCase{"MisnestedFormatting", "<b><i>x</b>y</i>", {}},
        BalanceCase{"FormattingReopenedAndClosed", "<div><b>x</div>y</b>", {}}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    LeftOpen, ReadsBalance,
    testing::Values(
        BalanceCase{"Div", "<p>a</p>\n<div class=\"note\">\n<p>b</p>", {{"div", 2}},
                    "<p>a</p>\n<div class=\"note\">\n<p>b</p></div>"},
        BalanceCase{"InnermostClosedFirst", "<div><section><p>a", {{"div", 1}, {"section", 1}},
                    "<div><section><p>a</p></section></div>"},
        // A self-closing slash does not close an HTML element.
        BalanceCase{"SelfClosingDiv", "<div/>x", {{"div", 1}}, "<div/>x</div>"},
        // Elements the browser would end by themselves are ended too when
        // something around them needs its end; the ones it made up are not.
        BalanceCase{"ListWithItemOpen", "<ul><li>a", {{"ul", 1}}, "<ul><li>a</li></ul>"},
        BalanceCase{"TableWithCellOpen", "<table><tr><td>x", {{"table", 1}}, "<table><tr><td>x</td></tr></table>"},
        BalanceCase{"SelectWithOptionOpen", "<select><option>a", {{"select", 1}},
                    "<select><option>a</option></select>"},
        BalanceCase{"ParagraphInsideADiv", "<div><p>a", {{"div", 1}}, "<div><p>a</p></div>"},
        BalanceCase{"Formatting", "<p><b>a <i>b", {{"b", 1}, {"i", 1}}, "<p><b>a <i>b</i></b>"},
        BalanceCase{"ParagraphInsideFormatting", "<b><p>a", {{"b", 1}}, "<b><p>a</p></b>"},
        // Closed by the </div>, the <b> would still be reopened in the page
        // after the text, so it is closed after all.
        BalanceCase{"FormattingCarriedPastTheText", "<div><b>x</div>y", {{"b", 1}}, "<div><b>x</div>y</b>"},
        BalanceCase{"Link", "<a href=\"/x\">x", {{"a", 1}}, "<a href=\"/x\">x</a>"},
        BalanceCase{"Form", "<form>a", {{"form", 1}}, "<form>a</form>"},
        BalanceCase{"SvgGroup", "<svg><g>", {{"svg", 1}, {"g", 1}}, "<svg><g></g></svg>"},
        BalanceCase{"Textarea", "a\n<textarea>\n<div>", {{"textarea", 2}}, "a\n<textarea>\n<div></textarea>"},
        BalanceCase{"Title", "<title>x", {{"title", 1}}, "<title>x</title>"},
        BalanceCase{"Script", "<script>var a = 1 < 2;", {{"script", 1}}, "<script>var a = 1 < 2;</script>"},
        BalanceCase{"ScriptInsideAComment", "<script><!--<script>", {{"script", 1}},
                    "<script><!--<script>--></script>"},
        BalanceCase{"Comment", "a\n<!-- draft <div>", {{"!--", 2}}, "a\n<!-- draft <div>-->"},
        BalanceCase{"CommentEndingInADash", "<!-- a -", {{"!--", 1}}, "<!-- a --->"},
        // Everything after it would be text, the page's end included.
        BalanceCase{"Plaintext", "<plaintext>a", {{"plaintext", 1}}, "a"}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    ClosedByOthers, ReadsBalance,
    testing::Values(
        // The outer end tag closes them inside the text: reported, and the
        // text is left as it is.
        BalanceCase{"SpanBeforeTheDivEnds", "<div><span>x</div>", {{"span", 1}}},
        BalanceCase{"DivInACell", "<table><tr><td><div>x</td></tr></table>", {{"div", 1}}},
        BalanceCase{"LinkInsideALink", "<a href=1>x<a href=2>y</a>", {{"a", 1}}},
        BalanceCase{"HeadingClosedByAnother", "<h2>x</h3>", {{"h2", 1}}},
        BalanceCase{"SelectInsideASelect", "<select><select>", {{"select", 1}}},
        BalanceCase{"SelectEndedByAnInput", "<select><option>a<input>", {{"select", 1}}},
        BalanceCase{"FormattingClosedWithItsCell", "<table><tr><td><b>x</td></tr></table>", {{"b", 1}}}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Stray, ReadsBalance,
    testing::Values(
        BalanceCase{"Div", "<p>a</p>\n</div><p>b</p>", {{"div", 2, kStray}}, "<p>a</p>\n<p>b</p>"},
        BalanceCase{"OneTooMany", "<div>a</div></div>", {{"div", 1, kStray}}, "<div>a</div>"},
        BalanceCase{"PageElements", "x</article></main></body></html>",
                    {{"article", 1, kStray}, {"main", 1, kStray}, {"body", 1, kStray}, {"html", 1, kStray}}, "x"},
        BalanceCase{"Span", "a</span>b", {{"span", 1, kStray}}, "ab"},
        // Inside a cell an end tag cannot reach the <div> around the table.
        BalanceCase{"DivEndInACell", "<div><table><tr><td>x</div></td></tr></table></div>", {{"div", 1, kStray}},
                    "<div><table><tr><td>x</td></tr></table></div>"},
        BalanceCase{"EndTagOfAVoidElement", "<img src=x></img>", {{"img", 1, kStray}}, "<img src=x>"},
        BalanceCase{"CellPartsOutsideATable", "a</td></tr>", {{"td", 1, kStray}, {"tr", 1, kStray}}, "a"},
        // A browser makes an empty paragraph of it: it stays.
        BalanceCase{"ParagraphEnd", "a</p>", {{"p", 1, kStray}}}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    CutOff, ReadsBalance,
    testing::Values(
        BalanceCase{"StartTag", "<p>a</p>\n<img src=\"x", {{"img", 2, kCut}}, "<p>a</p>\n"},
        BalanceCase{"EndTag", "<div>a</div", {{"div", 1}, {"/div", 1, kCut}}, "<div>a</div>"},
        BalanceCase{"UnquotedAttribute", "<p>a <a href=x", {{"a", 1, kCut}}, "<p>a "},
        BalanceCase{"ProcessingInstruction", "<?php echo 1;", {{"?", 1, kCut}}, "<?php echo 1;>"},
        BalanceCase{"Doctype", "<!DOCTYPE", {{"!", 1, kCut}}, "<!DOCTYPE>"}),
    [](const auto& info) { return info.param.name; });

TEST(TagBalance, CountsLinesFromOneWhateverTheLineEnds) {
  EXPECT_EQ(UnclosedTags("a\r\nb\r\n<div>"), (std::vector<UnclosedTag>{{"div", 3}}));
  EXPECT_EQ(UnclosedTags("a\rb\r<div>"), (std::vector<UnclosedTag>{{"div", 3}}));
  EXPECT_EQ(UnclosedTags("<div>\n\n\n</span>\n<b>"),
            (std::vector<UnclosedTag>{{"div", 1}, {"span", 4, kStray}, {"b", 5}}));
}

TEST(TagBalanceMessages, SayWhatIsWrongAndOnWhichLine) {
  EXPECT_EQ(TagBalanceMessages("<h2>Заголовок</h2>\n<p>Текст</p>\n<div class=\"note\">\n<p>Заметка</p>"),
            std::vector<std::string>{"Не закрыт тег <div>, строка 3"});
  EXPECT_EQ(TagBalanceMessages("<div>\n<p>a</p>\n</div>\n<p>b</p>\n\n\n</div>\n<p>c"),
            std::vector<std::string>{"Лишний закрывающий тег </div>, строка 7"});
  EXPECT_EQ(TagBalanceMessages("<article>\n<section>\n<b>x</section>\n<!-- a\n<img src=x>"),
            (std::vector<std::string>{"Не закрыт тег <article>, строка 1", "Не закрыт тег <b>, строка 3",
                                      "Не закрыт комментарий <!--, строка 4"}));
  EXPECT_EQ(TagBalanceMessages("<p>a</p>\n<img src=\"x"), std::vector<std::string>{"Не закончен тег <img, строка 2"});
  EXPECT_EQ(TagBalanceMessages("<div>\n</div\n"),
            (std::vector<std::string>{"Не закрыт тег <div>, строка 1", "Не закончен тег </div, строка 2"}));
  EXPECT_TRUE(TagBalanceMessages("<p>a<br>b</p>").empty());
}

// Closed, a text leaves nothing that reaches outside by the walk's own
// account, and closing it again changes nothing.
void ExpectClosesForGood(const std::string& html) {
  SCOPED_TRACE(html);
  EXPECT_FALSE(helpers::html::detail::WalkBalance(html).stuck);
  const std::string closed = CloseOpenTags(html);
  EXPECT_EQ(CloseOpenTags(closed), closed);
}

// Texts a browser reads in surprising ways.
TEST(CloseOpenTags, ReachesABalanceOnTangledTexts) {
  for (const char* html : {
           "<table><div>x</div><tr><td>a<table><tr><td>b</table>c</table>",
           "<table><caption><b>t</table><p>x",
           "<table><colgroup><col><tr><td>a</td></tr></table>",
           "<div><table><tr><td><form><div>a</div></form></td></tr></table></div>",
           "<table><form><tr><td>a</td></tr></form></table>",
           "<select><div>a</div><option>b</select></div>",
           "<svg><div>a</div></svg>",
           "<svg><foreignObject><div>a</foreignObject></svg>",
           "<math><mi><b>x</mi></math>",
           "<b><p><i>a</b>c</i></p>",
           "<a href=1><div><a href=2>x</div></a>",
           "<nobr><nobr>x",
           "<p><table><tr><td>a</p></td></tr></table>",
           "<ul><li><div>a<li>b</ul>",
           "<dl><dt><span>a<dd>b",
           "<object><b>a</object>x",
           "<template><td>a</td><div>",
           "<button><button>x",
           "<h1><h2>x</h2></h1>",
           "<textarea></textarea",
           "<xmp><div></xmp><iframe><b></iframe><noscript><div></noscript>",
       }) {
    ExpectClosesForGood(html);
  }
}

// Tag soup from a fixed seed: tags of every kind the walk knows, in any
// order, cut off anywhere.
TEST(CloseOpenTags, ReachesABalanceOnTagSoup) {
  static constexpr const char* kPieces[] = {
      "<div>", "</div>", "<span>", "</span>", "<b>", "</b>", "<i>", "</i>", "<a href=x>", "</a>", "<p>", "</p>",
      "<ul>", "</ul>", "<li>", "<table>", "</table>", "<tr>", "</tr>", "<td>", "</td>", "<th>", "<tbody>",
      "<caption>", "<colgroup>", "<col>", "<select>", "</select>", "<option>", "<optgroup>", "<form>", "</form>",
      "<svg>", "</svg>", "<g>", "<path/>", "<foreignObject>", "<math>", "<mi>", "</math>", "<textarea>",
      "</textarea>", "<title>", "<script>", "</script>", "<style>", "<!--", "-->", "<br>", "</br>", "<img src=x>",
      "x", " ", "\n", "a<b", " < 5", "<h2>", "</h3>", "<section>", "</section>", "<nobr>", "<button>", "<dl>",
      "<dt>", "<dd>", "<object>", "</object>", "<template>", "</template>", "<pre>", "<code>", "</code>", "<xmp>",
      "<iframe>", "<body>", "</body>", "<hr>", "<input>", "<font color=red>", "</font>", "<ruby>", "<rt>",
      "<div/>", "<marquee>", "<u>", "<s>", "<tt>", "<em>", "</em>", "<strong>", "</strong>"};
  static constexpr const char* kEnds[] = {"", "<img src=\"x", "<!-- c", "<?php x", "</div", "<a href='"};
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  for (int round = 0; round < 2000; ++round) {
    std::string html;
    for (std::uint32_t n = 1 + next(30); n > 0; --n) html += kPieces[next(std::size(kPieces))];
    html += kEnds[next(std::size(kEnds))];
    ExpectClosesForGood(html);
    if (HasFailure()) break;
  }
}

}  // namespace

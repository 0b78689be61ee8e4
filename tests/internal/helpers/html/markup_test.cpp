#include "internal/helpers/html/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using helpers::html::FindMarkup;
using helpers::html::FindRawTextEnd;
using helpers::html::kCutOff;
using helpers::html::MarkupKind;
using helpers::html::ReadMarkup;
using helpers::html::StartsMarkup;

TEST(StartsMarkup, OnlyWhereABrowserStartsATag) {
  for (const char* text : {"<-", "< 5", "<<", "<=", "<3", "<ж", "<", "</", "<>", "< b>"}) {
    EXPECT_FALSE(StartsMarkup(text)) << text;
  }
  for (const char* text : {"<b", "<B>", "</b", "</5", "</>", "<!--", "<!DOCTYPE", "<?php"}) {
    EXPECT_TRUE(StartsMarkup(text)) << text;
  }
}

TEST(FindMarkup, SkipsTheLessThanSignsOfText) {
  EXPECT_EQ(FindMarkup("ch <- 1; if a < 5 && b<<2 <= c <3 a<b>", 0), 35u);
  EXPECT_EQ(FindMarkup("x <- y", 0), std::string::npos);
  EXPECT_EQ(FindMarkup("<b>x", 1), std::string::npos);
}

struct ReadCase {
  std::string name;
  std::string html;
  MarkupKind kind;
  std::size_t end;  // kCutOff when the text ends inside
  std::string tag_name;
  bool self_closing = false;
};

class ReadsMarkup : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadsMarkup, KindNameAndEnd) {
  const auto& c = GetParam();
  const auto markup = ReadMarkup(c.html + "tail", 0);
  EXPECT_EQ(markup.kind, c.kind);
  EXPECT_EQ(markup.end, c.end);
  EXPECT_EQ(markup.name, c.tag_name);
  EXPECT_EQ(markup.self_closing, c.self_closing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadsMarkup,
    testing::Values(
        ReadCase{"StartTag", "<DIV class=a>", MarkupKind::kStartTag, 13, "div"},
        ReadCase{"QuotedGreaterThan", R"(<a title="x>y" href='>'>)", MarkupKind::kStartTag, 24, "a"},
        ReadCase{"SelfClosing", "<br/>", MarkupKind::kStartTag, 5, "br", true},
        ReadCase{"SlashInsideIsNotSelfClosing", "<a / href=x>", MarkupKind::kStartTag, 12, "a"},
        ReadCase{"UnquotedValueWithSlash", "<a href=/x/>", MarkupKind::kStartTag, 12, "a"},
        ReadCase{"EndTag", "</Div >", MarkupKind::kEndTag, 7, "div"},
        ReadCase{"NameRunsToBlank", "<a<b>", MarkupKind::kStartTag, 5, "a<b"},
        ReadCase{"Comment", "<!-- a <b> -- c -->", MarkupKind::kComment, 19, ""},
        ReadCase{"EmptyComments", "<!---->", MarkupKind::kComment, 7, ""},
        ReadCase{"AbruptComment", "<!-->", MarkupKind::kComment, 5, ""},
        ReadCase{"AbruptCommentWithDash", "<!--->", MarkupKind::kComment, 6, ""},
        ReadCase{"CommentClosedWithBang", "<!-- a --!>", MarkupKind::kComment, 11, ""},
        ReadCase{"Doctype", "<!DOCTYPE html>", MarkupKind::kBogusComment, 15, ""},
        ReadCase{"ProcessingInstruction", "<?php echo 1 ?>", MarkupKind::kBogusComment, 15, ""},
        ReadCase{"EndTagWithoutName", "</ 5>", MarkupKind::kBogusComment, 5, ""},
        ReadCase{"EmptyEndTag", "</>", MarkupKind::kNothing, 3, ""},
        ReadCase{"CDataOutsideSvgIsBogus", "<![CDATA[a>b]]>", MarkupKind::kBogusComment, 11, ""}),
    [](const auto& info) { return info.param.name; });

TEST(ReadMarkup, TellsWhereTheTextEndsInsideIt) {
  for (const char* html : {"<div", "<div class=\"a>", "<a href='x", "</div", "<br/", "<!-- a --", "<!-", "<?php",
                           "</ x"}) {
    EXPECT_EQ(ReadMarkup(html, 0).end, kCutOff) << html;
  }
}

TEST(ReadMarkup, KeepsTheFirstOfRepeatedAttributes) {
  const auto tag = ReadMarkup(R"(<code CLASS="x" class="language-go" id=a data-x>)", 0);
  ASSERT_EQ(tag.attributes.size(), 3u);
  ASSERT_NE(tag.Find("class"), nullptr);
  EXPECT_EQ(tag.Find("class")->value, "x");
  EXPECT_EQ(tag.Find("id")->value, "a");
  EXPECT_EQ(tag.Find("data-x")->value, "");
  EXPECT_EQ(tag.Find("title"), nullptr);
}

TEST(ReadMarkup, ReadsCDataSectionsInsideSvgOnly) {
  const auto cdata = ReadMarkup("<![CDATA[a>b]]>", 0, true);
  EXPECT_EQ(cdata.kind, MarkupKind::kCData);
  EXPECT_EQ(cdata.end, 15u);
}

struct RawCase {
  std::string name;
  std::string element;
  std::string html;  // the element's text and what follows it
  std::size_t at;
  bool script_in_comment = false;
};

class FindsRawTextEnd : public testing::TestWithParam<RawCase> {};

TEST_P(FindsRawTextEnd, AtItsOwnEndTag) {
  const auto& c = GetParam();
  const auto end = FindRawTextEnd(c.html, 0, c.element);
  EXPECT_EQ(end.at, c.at);
  EXPECT_EQ(end.script_in_comment, c.script_in_comment);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindsRawTextEnd,
    testing::Values(RawCase{"TagsInsideAreText", "textarea", "<div></b></TEXTAREA>", 9},
                    RawCase{"NameMustEnd", "style", "</styles></style >", 9},
                    RawCase{"Missing", "title", "x</title", kCutOff},
                    RawCase{"ScriptEndsAtItsEndTag", "script", "if (a<b) x('</div>')</script>", 20},
                    RawCase{"ScriptEndsInsideAComment", "script", "<!-- a </script>", 7},
                    RawCase{"ScriptInACommentHidesTheEndTag", "script", "<!--<script></script>--></script>", 24},
                    RawCase{"CommentClosedAtOnce", "script", "<!--><script></script>", 13},
                    RawCase{"ScriptCutOffInAComment", "script", "<!--<script> x", kCutOff, true},
                    RawCase{"ScriptCutOffAfterAComment", "script", "<!--<script>--> x", kCutOff, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace

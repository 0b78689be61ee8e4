// Templates the engine refuses when they are parsed, and how it says so.

#include <gtest/gtest.h>

#include <string>

#include "tests/lib/view/template_dir.h"

namespace {

using view_test::TemplateDir;

struct Case {
  const char* name;
  const char* source;  // the fault is on line 2
  const char* message;
};

class ViewRefused : public ::testing::TestWithParam<Case> {};

TEST_P(ViewRefused, NamesFileLineAndReason) {
  const Case& c = GetParam();
  TemplateDir dir;
  dir.Add("bad.html", c.source);
  view::Engine engine(dir.path().string(), ".html");
  auto r = engine.Load();
  ASSERT_FALSE(r) << c.source;
  const std::string& m = r.error().Message();
  EXPECT_NE(m.find("bad.html:2: "), std::string::npos) << m;
  EXPECT_NE(m.find(c.message), std::string::npos) << m;
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, ViewRefused,
    ::testing::Values(
        Case{"UnquotedAttr", "<p>\n<a href={{ .u }}>x</a>", "unquoted attribute value"},
        Case{"UnquotedPlainAttr", "<p>\n<p class={{ .c }}>x</p>", "unquoted attribute value"},
        Case{"AttributeName", "<p>\n<p {{ .attrs }}>x</p>", "inside a tag"},
        Case{"TagName", "<p>\n<{{ .tag }}>x</p>", "tag name"},
        Case{"HtmlComment", "<p>\n<!-- {{ .x }} --></p>", "HTML comment"},
        Case{"JsTemplateLiteral", "<script>\nvar s = `{{ .x }}`;</script>", "template literal"},
        Case{"JsRegex", "<script>\nvar r = /{{ .x }}/;</script>", "regular expression"},
        Case{"JsComment", "<script>\n// {{ .x }}\n</script>", "JavaScript comment"},
        Case{"CssComment", "<style>\n/* {{ .x }} */</style>", "CSS comment"},
        Case{"IfBranchesDiffer", "<p>\n{{ if .a }}<b>{{ else }}<i title=\"{{ end }}\">x</i>",
             "branches of {{ if }} end in different contexts"},
        Case{"IfWithoutElseEntersScript", "<p>\n{{ if .a }}<script>{{ end }}x</script>",
             "branches of {{ if }} end in different contexts"},
        Case{"RangeBodyDiffers", "<p>\n{{ range .l }}<a href=\"{{ end }}\">x</a>",
             "body of {{ range }} ends in"},
        Case{"IncludeInAttr", "<p>\n<p title=\"{{ template \"x\" }}\"></p>", "only allowed in element text"},
        Case{"EmbedInScript", "<p>\n<script>{{ embed }}</script>", "only allowed in element text"},
        Case{"EndsInsideTag", "<p>\n<a href=\"x", "ends in a URL attribute value"},
        Case{"AmbiguousSlash", "<script>\n{{ if .a }}x{{ else }}({{ end }}/ 2</script>",
             "could start a regular expression or divide"},
        Case{"PrintThenSchemeColon", "<p>\n<a href=\"{{ .s }}://example.com/\">x</a>", "choose the URL's scheme"},
        Case{"BranchPrintThenSchemeColon", "<p>\n<a href=\"{{ if .a }}{{ .s }}{{ else }}b{{ end }}:x\">x</a>",
             "choose the URL's scheme"},
        Case{"IfSplitsURLAttrName", "<p>\n<a {{ if .x }}hr{{ end }}ef=\"{{ .u }}\">x</a>", "attribute name"},
        Case{"IfSplitsEventAttrName", "<p>\n<a {{ if .x }}on{{ end }}click=\"f({{ .u }})\">x</a>", "attribute name"},
        Case{"IfElseSplitsStyleAttrName", "<p>\n<a {{ if .x }}st{{ else }}{{ end }}yle=\"{{ .u }}\">x</a>",
             "attribute name"},
        Case{"IfGivesHalfANameAValue", "<p>\n<a {{ if .x }}href{{ end }}=\"{{ .u }}\">x</a>", "attribute name"},
        Case{"ConditionalNamesRunTogether", "<p>\n<input {{ if .a }}checked{{ end }}{{ if .b }}disabled{{ end }}>",
             "attribute name"},
        Case{"RangeSplitsEventAttrName", "<p>\n<a {{ range .l }}on{{ end }}click=\"f({{ .u }})\">x</a>",
             "ends in an attribute name"},
        Case{"Srcdoc", "<p>\n<iframe srcdoc=\"{{ .v }}\"></iframe>", "srcdoc"},
        Case{"SrcdocAfterText", "<p>\n<iframe SrcDoc=\"<p>{{ .v }}</p>\"></iframe>", "srcdoc"},
        Case{"JsStringAcrossLine", "<script>var s = \"a\n{{ .x }}\";</script>", "past the end of a line"},
        Case{"JsRegexAcrossLine", "<script>var r = /a\n{{ .x }}/;</script>", "past the end of a line"},
        Case{"JsMisreadRegexAcrossLine", "<script>if (x) /'/.test(s);\nvar t = '{{ .x }}';</script>",
             "past the end of a line"},
        Case{"JsHtmlCommentBeforePrint", "<script>\nx = 1; <!-- {{ .x }}\n</script>", "JavaScript comment"},
        Case{"JsCloseCommentMaybeAtLineStart", "<script>\n{{ if .a }}x{{ end }}--> {{ .x }}</script>",
             "'-->' could start a comment"},
        Case{"AmbiguousURLPart", "<p>\n<a href=\"{{ if .a }}/x?{{ end }}{{ .b }}\">x</a>", "different parts of the URL"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Syntax, ViewRefused,
    ::testing::Values(
        Case{"UnknownFunction", "<p>\n{{ nosuch .x }}</p>", "function nosuch is not defined"},
        Case{"UndefinedVariable", "<p>\n{{ $x }}</p>", "undefined variable $x"},
        Case{"NotAFunction", "<p>\n{{ .a .b }}</p>", "only a function takes arguments"},
        Case{"MissingEnd", "<p>\n{{ if .a }}x", "{{ if }} without {{ end }}"},
        Case{"StrayEnd", "<p>\n{{ end }}", "unexpected {{ end }}"},
        Case{"StrayElse", "<p>\n{{ else }}", "unexpected {{ else }}"},
        Case{"ElseAfterElse", "<p>\n{{ if .a }}x{{ else }}y{{ else }}z{{ end }}", "{{ else }} after the last branch"},
        Case{"ElseIfInRange", "<p>\n{{ range .l }}x{{ else if .a }}y{{ end }}", "{{ else if }} inside {{ range }}"},
        Case{"UnclosedAction", "<p>\n{{ .a", "unclosed action"},
        Case{"StrayCharacter", "<p>\n{{ .a < .b }}", "unexpected '<' in action"},
        Case{"UnclosedParen", "<p>\n{{ len (.a }}", "unclosed '('"},
        Case{"UnclosedComment", "<p>\n{{/* never closed }}", "unclosed comment"},
        Case{"UnclosedString", "<p>\n{{ eq .a \"x }}", "unclosed string"},
        Case{"EmptyAction", "<p>\n{{ }}", "empty action"},
        Case{"BuiltinArity", "<p>\n{{ len .a .b }}", "wrong number of arguments to len"},
        Case{"TemplateWithoutName", "<p>\n{{ template .x }}", "needs a quoted template name"},
        Case{"EmbedInExpression", "<p>\n{{ len embed }}", "embed stands alone"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Shapes that look close to the refused ones but are sound.
TEST(ViewAccepted, ConditionalAttributesAndLoops) {
  TemplateDir dir;
  dir.Add("ok.html",
          "<input type=\"checkbox\" {{ if .c }}checked{{ end }}>"
          "<input {{ if .c }}checked{{ end }} name=\"x\">"
          "<input {{ if .c }}checked {{ end }}{{ if .c }}disabled{{ end }}/>"
          "<input {{ range .l }} data-{{ end }}>"
          "<iframe srcdoc=\"<p>static</p>\" title=\"{{ .u }}\"></iframe>"
          "<a href=\"/tag/{{ .u }}\" class=\"{{ if .c }}on{{ else }}off{{ end }}\">x</a>"
          "<ul>{{ range .l }}<li>{{ . }}</li>{{ else }}<li>none</li>{{ end }}</ul>"
          "<script>var a = [{{ range .l }}{{ . }},{{ end }}]; var b = a.length / 2;</script>");
  view::Engine engine(dir.path().string(), ".html");
  auto r = engine.Load();
  ASSERT_TRUE(r) << r.error().Message();
  view::Map data;
  data.Set("c", true).Set("u", "go").Set("l", std::vector<std::string>{"a", "b"});
  EXPECT_EQ(view_test::RenderText(engine, "ok", data),
            "<input type=\"checkbox\" checked>"
            "<input checked name=\"x\">"
            "<input checked disabled/>"
            "<input  data- data->"
            "<iframe srcdoc=\"<p>static</p>\" title=\"go\"></iframe>"
            "<a href=\"/tag/go\" class=\"on\">x</a>"
            "<ul><li>a</li><li>b</li></ul>"
            "<script>var a = [\"a\",\"b\",]; var b = a.length / 2;</script>");
}

}  // namespace

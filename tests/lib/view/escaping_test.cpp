// Every print is escaped for where it stands in the HTML.

#include <gtest/gtest.h>

#include <string>

#include "tests/lib/view/template_dir.h"

namespace {

using view_test::RenderText;
using view_test::TemplateDir;

// Holds markup, both quotes, an ampersand and a closing script tag.
constexpr char kHostile[] = "<script>\"'&</script>";

view::Map Data() {
  view::Map m;
  m.Set("v", kHostile)
      .Set("js", "javascript:alert(1)")
      .Set("JS", "JavaScript:alert(1)")
      .Set("spaced", " javascript:alert(1)")
      .Set("rest", "script:alert(1)")
      .Set("mail", "mailto:me@example.com")
      .Set("url", "https://example.com/a b?x=1&y=2")
      .Set("rel", "/tag/go:lang")
      .Set("scheme", "javascript")
      .Set("colon", ":alert(1)")
      .Set("ok", "http://ok/")
      .Set("red", "red")
      .Set("n", -42)
      .Set("yes", true)
      .Set("h", view::Html{"<b>bold</b>"});
  return m;
}

struct Case {
  const char* name;
  const char* source;
  const char* expected;
};

class ViewEscaping : public ::testing::TestWithParam<Case> {};

TEST_P(ViewEscaping, PrintsTheExpectedText) {
  const Case& c = GetParam();
  TemplateDir dir;
  dir.Add("t.html", c.source);
  view::Engine engine(dir.path().string(), ".html");
  ASSERT_TRUE(engine.Load()) << c.source;
  EXPECT_EQ(RenderText(engine, "t", Data()), c.expected) << c.source;
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, ViewEscaping,
    ::testing::Values(
        // Element text and RCDATA.
        Case{"Text", "<p>{{ .v }}</p>", "<p>&lt;script&gt;&#34;&#39;&amp;&lt;/script&gt;</p>"},
        Case{"Title", "<title>{{ .v }}</title>", "<title>&lt;script&gt;&#34;&#39;&amp;&lt;/script&gt;</title>"},
        Case{"Textarea", "<textarea>{{ .v }}</textarea>",
             "<textarea>&lt;script&gt;&#34;&#39;&amp;&lt;/script&gt;</textarea>"},
        Case{"Number", "<p>{{ .n }} {{ .yes }}</p>", "<p>-42 true</p>"},
        // Trusted HTML is markup only where markup is allowed.
        Case{"TrustedInText", "<p>{{ .h }}</p>", "<p><b>bold</b></p>"},
        Case{"TrustedInTitle", "<title>{{ .h }}</title>", "<title>&lt;b&gt;bold&lt;/b&gt;</title>"},
        Case{"TrustedInAttr", "<p title=\"{{ .h }}\"></p>", "<p title=\"&lt;b&gt;bold&lt;/b&gt;\"></p>"},
        Case{"TrustedInScript", "<script>var h = {{ .h }};</script>",
             "<script>var h = \"\\u003cb\\u003ebold\\u003c/b\\u003e\";</script>"},
        // Quoted attribute values.
        Case{"DoubleQuotedAttr", "<p title=\"{{ .v }}\"></p>",
             "<p title=\"&lt;script&gt;&#34;&#39;&amp;&lt;/script&gt;\"></p>"},
        Case{"SingleQuotedAttr", "<p title='{{ .v }}'></p>",
             "<p title='&lt;script&gt;&#34;&#39;&amp;&lt;/script&gt;'></p>"},
        // URL attributes: the scheme is checked where the URL starts.
        Case{"URLJavascript", "<a href=\"{{ .js }}\">x</a>", "<a href=\"#ZgotmplZ\">x</a>"},
        Case{"URLJavascriptUpper", "<a href=\"{{ .JS }}\">x</a>", "<a href=\"#ZgotmplZ\">x</a>"},
        Case{"URLJavascriptSpaced", "<img src=\"{{ .spaced }}\">", "<img src=\"#ZgotmplZ\">"},
        Case{"URLSchemeSplit", "<a href=\"java{{ .rest }}\">x</a>", "<a href=\"java#ZgotmplZ\">x</a>"},
        Case{"URLFormAction", "<form action=\"{{ .js }}\"></form>", "<form action=\"#ZgotmplZ\"></form>"},
        Case{"URLMailto", "<a href=\"{{ .mail }}\">x</a>", "<a href=\"mailto:me@example.com\">x</a>"},
        Case{"URLNormalised", "<a href=\"{{ .url }}\">x</a>", "<a href=\"https://example.com/a%20b?x=1&amp;y=2\">x</a>"},
        Case{"URLRelativeWithColon", "<a href=\"{{ .rel }}\">x</a>", "<a href=\"/tag/go:lang\">x</a>"},
        Case{"URLHostile", "<a href=\"{{ .v }}\">x</a>", "<a href=\"%3Cscript%3E%22&#39;&amp;%3C/script%3E\">x</a>"},
        Case{"URLPath", "<a href=\"/article/{{ .js }}\">x</a>", "<a href=\"/article/javascript:alert(1)\">x</a>"},
        Case{"URLQuery", "<a href=\"/find?q={{ .v }}\">x</a>",
             "<a href=\"/find?q=%3Cscript%3E%22%27%26%3C%2Fscript%3E\">x</a>"},
        // A scheme cannot be put together from several prints.
        Case{"URLTwoPrintsAtStart", "<img src=\"{{ .scheme }}{{ .colon }}\">", "<img src=\"javascript#ZgotmplZ\">"},
        Case{"URLPrintThenBranchPrint", "<a href=\"{{ .scheme }}{{ if .yes }}{{ .colon }}{{ end }}\">x</a>",
             "<a href=\"javascript#ZgotmplZ\">x</a>"},
        Case{"URLPrintTextPrint", "<a href=\"{{ .scheme }}x{{ .colon }}\">x</a>", "<a href=\"javascriptx#ZgotmplZ\">x</a>"},
        Case{"URLTwoPrintsThenPath", "<a href=\"{{ .scheme }}{{ .rel }}\">x</a>",
             "<a href=\"javascript/tag/go:lang\">x</a>"},
        // Leading white space and control characters do not hide a scheme.
        Case{"URLAfterNewlineAndIndent", "<a href=\"\n  {{ .ok }}\">x</a>", "<a href=\"\n  http://ok/\">x</a>"},
        Case{"URLAfterTabJavascript", "<a href=\"\t {{ .js }}\">x</a>", "<a href=\"\t #ZgotmplZ\">x</a>"},
        Case{"URLAfterSpaceSchemeSplit", "<a href=\" java{{ .rest }}\">x</a>", "<a href=\" java#ZgotmplZ\">x</a>"},
        // Scripts: values become JavaScript literals.
        Case{"ScriptValue", "<script>var v = {{ .v }};</script>",
             "<script>var v = \"\\u003cscript\\u003e\\u0022\\u0027\\u0026\\u003c/script\\u003e\";</script>"},
        Case{"ScriptInString", "<script>var v = '{{ .v }}';</script>",
             "<script>var v = '\\u003cscript\\u003e\\u0022\\u0027\\u0026\\u003c/script\\u003e';</script>"},
        Case{"ScriptScalars", "<script>f({{ .n }}, {{ .yes }}, {{ .missing }});</script>",
             "<script>f(-42, true, null);</script>"},
        Case{"EventHandler", "<button onclick=\"f({{ .v }})\">x</button>",
             "<button onclick=\"f(&#34;\\u003cscript\\u003e\\u0022\\u0027\\u0026\\u003c/script\\u003e&#34;)\">x</button>"},
        Case{"EventHandlerString", "<button onclick=\"f('{{ .v }}')\">x</button>",
             "<button onclick=\"f('\\u003cscript\\u003e\\u0022\\u0027\\u0026\\u003c/script\\u003e')\">x</button>"},
        // HTML-like comments are line comments in a script; the next line is code.
        Case{"ScriptHtmlOpenComment", "<script>x=1; <!-- \"\nvar s = {{ .v }};\n\"</script>",
             "<script>x=1; <!-- \"\nvar s = \"\\u003cscript\\u003e\\u0022\\u0027\\u0026\\u003c/script\\u003e\";\n\"</script>"},
        Case{"ScriptHtmlCloseCommentAtLineStart", "<script>x=1;\n  --> \"\nvar s = {{ .v }};\n\"</script>",
             "<script>x=1;\n  --> \"\nvar s = \"\\u003cscript\\u003e\\u0022\\u0027\\u0026\\u003c/script\\u003e\";\n\"</script>"},
        Case{"ScriptHtmlCloseCommentAfterBlockComment", "<script>/*\n*/ --> '\nf({{ .v }});</script>",
             "<script>/*\n*/ --> '\nf(\"\\u003cscript\\u003e\\u0022\\u0027\\u0026\\u003c/script\\u003e\");</script>"},
        Case{"ScriptDecrementThenGreater", "<script>while (n-->0) f({{ .n }});</script>",
             "<script>while (n-->0) f(-42);</script>"},
        Case{"ScriptStringLineContinuation", "<script>var s = '\\\r\n{{ .n }}';</script>",
             "<script>var s = '\\\r\n-42';</script>"},
        Case{"AfterScript", "<script>var a = 1 / 2;</script><p>{{ .v }}</p>",
             "<script>var a = 1 / 2;</script><p>&lt;script&gt;&#34;&#39;&amp;&lt;/script&gt;</p>"},
        // Styles: only safe tokens as values; strings escaped.
        Case{"StyleUnsafe", "<style>p { color: {{ .v }}; }</style>", "<style>p { color: ZgotmplZ; }</style>"},
        Case{"StyleJavascript", "<style>p { background: {{ .js }}; }</style>",
             "<style>p { background: ZgotmplZ; }</style>"},
        Case{"StyleSafe", "<style>p { color: {{ .red }}; }</style>", "<style>p { color: red; }</style>"},
        Case{"StyleString", "<style>p::after { content: \"{{ .v }}\"; }</style>",
             "<style>p::after { content: \"\\3c script\\3e \\22 \\27 \\26 \\3c \\2f script\\3e \"; }</style>"},
        Case{"StyleAttr", "<p style=\"color: {{ .v }}\"></p>", "<p style=\"color: ZgotmplZ\"></p>"},
        Case{"StyleAttrSafe", "<p style=\"color: {{ .red }}\"></p>", "<p style=\"color: red\"></p>"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

#include "internal/helpers/highlight/highlight.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "internal/helpers/highlight/detail/languages.h"
#include "internal/helpers/highlight/detail/source_highlight.h"

namespace {

using helpers::HighlightCode;

std::string GoBlock(std::string_view code) {
  return "<pre><code class=\"language-go\">" + std::string(code) + "</code></pre>";
}

TEST(HighlightCode, WritesTheWholeBlockWithClassesAndLabel) {
  EXPECT_EQ(HighlightCode(GoBlock("func f() byte { return 1 } // one")),
            "<pre class=\"code\" tabindex=\"0\" data-lang=\"Go\"><code class=\"language-go\">"
            "<span class=\"k\">func</span> <span class=\"f\">f</span>() "
            "<span class=\"t\">byte</span> { <span class=\"k\">return</span> "
            "<span class=\"n\">1</span> } <span class=\"c\">// one</span></code></pre>");
}

TEST(HighlightCode, JoinsNeighbouringTokensOfOneClass) {
  // The quotes and the name of a JSON key are three tokens of one class.
  EXPECT_EQ(HighlightCode(R"(<pre><code class="language-json">{"id": 1}</code></pre>)"),
            "<pre class=\"code\" tabindex=\"0\" data-lang=\"JSON\"><code class=\"language-json\">{"
            "<span class=\"a\">&#34;id&#34;</span>: <span class=\"n\">1</span>}</code></pre>");
}

struct SpanCase {
  std::string name;
  std::string code;      // Go, escaped
  std::string expected;  // what is inside <code>
};

class OpensASpanOnlyWhereTheColourChanges : public testing::TestWithParam<SpanCase> {};

TEST_P(OpensASpanOnlyWhereTheColourChanges, InGo) {
  const std::string out = HighlightCode(GoBlock(GetParam().code));
  const std::string open = "<code class=\"language-go\">";
  ASSERT_NE(out.find(open), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.find(open) + open.size()), GetParam().expected + "</code></pre>");
}

INSTANTIATE_TEST_SUITE_P(
    Spans, OpensASpanOnlyWhereTheColourChanges,
    testing::Values(
        SpanCase{"BlanksBetweenOneClass", "go func() {}", "<span class=\"k\">go func</span>() {}"},
        SpanCase{"TabsBetweenOneClass", "go\t\tfunc", "<span class=\"k\">go\t\tfunc</span>"},
        SpanCase{"BlanksBeforeAnotherClass", "return\t 1",
                 "<span class=\"k\">return</span>\t <span class=\"n\">1</span>"},
        SpanCase{"TextBetweenOneClass", "chan&lt;- chan",
                 "<span class=\"k\">chan</span>&lt;- <span class=\"k\">chan</span>"},
        SpanCase{"BlanksAtTheLineEnd", "go  \ngo", "<span class=\"k\">go</span>  \n<span class=\"k\">go</span>"},
        SpanCase{"BlanksAtTheBlockEnd", "return ", "<span class=\"k\">return</span> "}),
    [](const auto& info) { return info.param.name; });

TEST(HighlightCode, ColoursAGoProgramLineByLine) {
  const std::string out = HighlightCode(GoBlock(
      "package main\n"
      "\n"
      "/* workers\n"
      "   share jobs */\n"
      "func worker(jobs &lt;-chan int64, s string) {\n"
      "\tfor j := range jobs {\n"
      "\t\tif j &gt; 0 &amp;&amp; s != &quot;&quot; {\n"
      "\t\t\tfmt.Println(`raw\n"
      "text`)\n"
      "\t\t}\n"
      "\t}\n"
      "}"));
  for (const char* token : {
           "<span class=\"k\">package</span> main\n\n",
           "<span class=\"c\">/* workers</span>\n<span class=\"c\">   share jobs */</span>\n",
           "<span class=\"k\">func</span> <span class=\"f\">worker</span>(jobs &lt;-"
           "<span class=\"k\">chan</span> <span class=\"t\">int64</span>, s "
           "<span class=\"t\">string</span>) {\n",
           "\t<span class=\"k\">for</span> j := <span class=\"k\">range</span> jobs {\n",
           "j &gt; <span class=\"n\">0</span> &amp;&amp; s != <span class=\"s\">&#34;&#34;</span> {\n",
           "<span class=\"s\">`raw</span>\n<span class=\"s\">text`</span>)\n",
       }) {
    EXPECT_NE(out.find(token), std::string::npos) << token << "\nin\n" << out;
  }
  EXPECT_EQ(out.find("<-"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("\t}\n}</code></pre>")) << out;
}

struct KeptCase {
  std::string name;
  std::string html;
};

class KeepsAsStored : public testing::TestWithParam<KeptCase> {};

TEST_P(KeepsAsStored, ByteForByte) { EXPECT_EQ(HighlightCode(GetParam().html), GetParam().html); }

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepsAsStored,
    testing::Values(
        KeptCase{"NoBlocks", "<p>Текст &amp; <code>go</code></p>\r\n<pre>plain</pre>"},
        KeptCase{"NoLanguage", "<pre><code>func main() {}</code></pre>"},
        KeptCase{"ClassWithoutLanguage", R"(<pre><code class="go">func main() {}</code></pre>)"},
        KeptCase{"UnknownLanguage", R"(<pre><code class="language-cobol85">MOVE A TO B.</code></pre>)"},
        KeptCase{"MarkupInside", R"(<pre><code class="language-go">fmt.<b>Println</b>()</code></pre>)"},
        KeptCase{"MarkInside", R"(<pre><code class="language-go">x := <mark>1</mark></code></pre>)"},
        KeptCase{"EndTagInside", R"(<pre><code class="language-go">x := 1</b></code></pre>)"},
        KeptCase{"CommentInside", R"(<pre><code class="language-go">x := 1 <!-- note --></code></pre>)"},
        KeptCase{"LetterAfterLessThan", R"(<pre><code class="language-go">if a<b { }</code></pre>)"},
        KeptCase{"Unclosed", "<p>a</p>\n<pre><code class=\"language-go\">func main() {\n"},
        KeptCase{"UnclosedThenBlock",
                 "<pre><code class=\"language-go\">a\n<p>t</p>\n<pre><code class=\"language-go\">func b()</code></pre>"},
        KeptCase{"Nested", "<pre><code class=\"language-go\"><pre><code class=\"language-go\">func x()"
                           "</code></pre></code></pre>"},
        KeptCase{"UnknownEntity", R"(<pre><code class="language-go">x := 1 &hellip;</code></pre>)"},
        KeptCase{"EntityWithoutSemicolon", R"(<pre><code class="language-go">if a &lt b {}</code></pre>)"},
        KeptCase{"PreWithAttributes", R"(<pre class="mine"><code class="language-go">func f()</code></pre>)"}),
    [](const auto& info) { return info.param.name; });

TEST(HighlightCode, KeepsTextAroundBlocksByteForByte) {
  const std::string before = "<p>Начало &amp;&nbsp;<code>x</code></p>\r\n<pre>plain</pre>\n";
  const std::string go = GoBlock("func a() {}");
  const std::string between = "\n<p>a &lt; b</p><pre><code>raw &amp; kept</code></pre>\n";
  const std::string sql = "<pre><code class=\"language-sql\">SELECT 1;</code></pre>";
  const std::string after = "\n<p>Конец</p>\n";
  EXPECT_EQ(HighlightCode(before + go + between + sql + after),
            before + HighlightCode(go) + between + HighlightCode(sql) + after);
}

struct VariantCase {
  std::string name;
  std::string code_tag;
};

class ReadsTheLanguageClass : public testing::TestWithParam<VariantCase> {};

// The <code> start tag is kept as written, whatever else it carries.
TEST_P(ReadsTheLanguageClass, WhereverItStands) {
  const std::string& tag = GetParam().code_tag;
  EXPECT_EQ(HighlightCode("<pre>" + tag + "go f()</code></pre>"),
            "<pre class=\"code\" tabindex=\"0\" data-lang=\"Go\">" + tag +
                "<span class=\"k\">go</span> <span class=\"f\">f</span>()</code></pre>");
}

INSTANTIATE_TEST_SUITE_P(Variants, ReadsTheLanguageClass,
                         testing::Values(VariantCase{"AfterAnotherClass", R"(<code class="x language-go">)"},
                                         VariantCase{"BeforeAnotherClass", R"(<code class="language-go x">)"},
                                         VariantCase{"AfterAnotherAttribute", R"(<code id="a" class='language-go'>)"},
                                         VariantCase{"Unquoted", "<code class=language-go>"},
                                         VariantCase{"LanguageInCapitals", R"(<code class="language-GO">)"}),
                         [](const auto& info) { return info.param.name; });

TEST(HighlightCode, ColoursGoWithABareChannelArrow) {
  EXPECT_EQ(HighlightCode(GoBlock("sem <- struct{}{}")),
            "<pre class=\"code\" tabindex=\"0\" data-lang=\"Go\"><code class=\"language-go\">"
            "sem &lt;- <span class=\"k\">struct</span>{}{}</code></pre>");
}

struct BareLessThanCase {
  std::string name;
  std::string code;      // Go, with '<' as the author typed it
  std::string expected;  // a fragment of the output
};

class ColoursCodeWithBareLessThanSigns : public testing::TestWithParam<BareLessThanCase> {};

TEST_P(ColoursCodeWithBareLessThanSigns, EscapingThem) {
  const std::string out = HighlightCode(GoBlock(GetParam().code));
  EXPECT_TRUE(out.starts_with("<pre class=\"code\" tabindex=\"0\" data-lang=\"Go\">")) << out;
  EXPECT_NE(out.find(GetParam().expected), std::string::npos) << out;
  EXPECT_EQ(out.find("<-"), std::string::npos) << out;
  EXPECT_EQ(out.find("< "), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColoursCodeWithBareLessThanSigns,
    testing::Values(
        BareLessThanCase{"Receive", "v := <-ch", "v := &lt;-ch"},
        BareLessThanCase{"BlankThenNumber", "if i < 5 {",
                         "<span class=\"k\">if</span> i &lt; <span class=\"n\">5</span>"},
        BareLessThanCase{"NumberRightAfter", "if x<5 {", "x&lt;<span class=\"n\">5</span>"},
        BareLessThanCase{"Shift", "a := 1 << 3", "&lt;&lt; <span class=\"n\">3</span>"},
        BareLessThanCase{"LessOrEqual", "for i <= n {", "i &lt;= n"},
        BareLessThanCase{"NextToAnEntity", "a &lt; b && c <- d", "a &lt; b &amp;&amp; c &lt;- d"}),
    [](const auto& info) { return info.param.name; });

TEST(HighlightCode, CodeThatLooksLikeMarkupStaysText) {
  const std::string out = HighlightCode(
      "<pre><code class=\"language-html\">&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=x onerror=alert(2)&gt;"
      "</code></pre>"
      "<pre><code class=\"language-go\">s := &quot;&lt;/code&gt;&lt;/pre&gt;&lt;script&gt;x()&lt;/script&gt;&quot;"
      "</code></pre>");
  EXPECT_EQ(out.find("<script"), std::string::npos) << out;
  EXPECT_EQ(out.find("<img"), std::string::npos) << out;
  EXPECT_NE(out.find("&lt;script&gt;"), std::string::npos) << out;
  std::size_t pre_closes = 0;
  for (std::size_t p = out.find("</pre>"); p != std::string::npos; p = out.find("</pre>", p + 1)) ++pre_closes;
  EXPECT_EQ(pre_closes, 2u) << out;
}

TEST(HighlightCode, LeavesItsOwnOutputAlone) {
  const std::string once = HighlightCode("<p>x</p>" + GoBlock("func f() {}"));
  EXPECT_EQ(HighlightCode(once), once);
}

TEST(HighlightCode, KeepsWindowsLineEnds) {
  EXPECT_EQ(HighlightCode(GoBlock("go a()\r\ngo b()\r\n")),
            "<pre class=\"code\" tabindex=\"0\" data-lang=\"Go\"><code class=\"language-go\">"
            "<span class=\"k\">go</span> <span class=\"f\">a</span>()\r\n"
            "<span class=\"k\">go</span> <span class=\"f\">b</span>()\r\n</code></pre>");
}

struct LanguageCase {
  std::string name;  // as in the class
  std::string code;  // escaped
  std::string label;
  std::string expected;  // a fragment of the output
};

class ColoursEachLanguage : public testing::TestWithParam<LanguageCase> {};

TEST_P(ColoursEachLanguage, WithItsOwnDefinition) {
  const auto& c = GetParam();
  const std::string out = HighlightCode("<pre><code class=\"language-" + c.name + "\">" + c.code + "</code></pre>");
  EXPECT_TRUE(out.starts_with("<pre class=\"code\" tabindex=\"0\" data-lang=\"" + c.label + "\">")) << out;
  EXPECT_NE(out.find(c.expected), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ColoursEachLanguage,
    testing::Values(
        LanguageCase{"go", "defer f()", "Go", "<span class=\"k\">defer</span>"},
        LanguageCase{"php", "&lt;?php\n$a = 1;", "PHP", "<span class=\"t\">$a</span>"},
        LanguageCase{"sql", "SELECT id FROM t; -- c", "SQL", "<span class=\"c\">-- c</span>"},
        LanguageCase{"bash", "for f in *; do echo $f; done", "Bash", "<span class=\"t\">$f</span>"},
        LanguageCase{"sh", "export A=1", "Shell", "<span class=\"k\">export</span>"},
        LanguageCase{"js", "const x = /a+/g;", "JavaScript", "<span class=\"s\">/a+/g</span>"},
        LanguageCase{"javascript", "var x", "JavaScript", "<span class=\"k\">var</span>"},
        LanguageCase{"cpp", "template &lt;class T&gt;", "C++", "<span class=\"k\">template</span>"},
        LanguageCase{"c++", "namespace a {}", "C++", "<span class=\"k\">namespace</span>"},
        LanguageCase{"c", "#include &lt;stdio.h&gt;", "C", "<span class=\"p\">#include</span>"},
        LanguageCase{"python", "def f(): pass", "Python", "<span class=\"k\">def</span>"},
        LanguageCase{"rust", "fn main() {}", "Rust", "<span class=\"k\">fn</span>"},
        LanguageCase{"json", "{&quot;a&quot;: true}", "JSON", "<span class=\"k\">true</span>"},
        LanguageCase{"yaml", "port: 8080 # the port", "YAML", "<span class=\"c\"># the port</span>"},
        LanguageCase{"html", "&lt;p class=&quot;x&quot;&gt;", "HTML", "<span class=\"k\">&lt;p</span>"},
        LanguageCase{"css", ".post { color: red; }", "CSS", "<span class=\"t\">.post</span>"},
        LanguageCase{"diff", "@@ -1 +1 @@\n-old\n+new", "Diff",
                     "<span class=\"m\">@@ -1 +1 @@</span>\n<span class=\"d\">-old</span>\n"
                     "<span class=\"i\">+new</span>"},
        LanguageCase{"patch", "--- a/x\n+++ b/x\n+new", "Diff",
                     "<code class=\"language-patch\"><span class=\"d\">--- a/x</span>\n"
                     "<span class=\"i\">+++ b/x</span>\n<span class=\"i\">+new</span>"}),
    [](const auto& info) {
      std::string name;
      for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : 'x';
      return name;
    });

TEST(HighlightCode, ColoursPhpWithoutItsOpeningTag) {
  EXPECT_EQ(HighlightCode(R"(<pre><code class="language-php">echo $a;</code></pre>)"),
            "<pre class=\"code\" tabindex=\"0\" data-lang=\"PHP\"><code class=\"language-php\">"
            "<span class=\"k\">echo</span> <span class=\"t\">$a</span>;</code></pre>");
}

TEST(HighlightCode, EveryDefinitionInTheTableLoads) {
  for (const auto& language : helpers::highlight::Languages()) {
    EXPECT_TRUE(helpers::highlight::HighlightWithDefinition(language.definition, "x 1"))
        << language.name << ": " << language.definition;
  }
}

TEST(HighlightCode, AMissingDefinitionGivesNothing) {
  EXPECT_FALSE(helpers::highlight::HighlightWithDefinition("no-such-language.lang", "x"));
}

TEST(HighlightCode, GivesTheSameResultFromManyThreadsAtOnce) {
  const std::string article =
      "<p>a</p>" + GoBlock("func main() {\n\tgo run(&amp;x)\n}") +
      "<pre><code class=\"language-php\">&lt;?php\necho $a-&gt;b(&quot;c&quot;);</code></pre>"
      "<pre><code class=\"language-sql\">SELECT 1;</code></pre>"
      "<pre><code class=\"language-rust\">fn f() -&gt; i32 { 1 }</code></pre>";
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  std::vector<std::vector<std::string>> results(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&article, &out = results[t]] {
        for (int i = 0; i < kRounds; ++i) out.push_back(HighlightCode(article));
      });
    }
  }
  // Computed after the threads, which were the first to load the definitions.
  const std::string expected = HighlightCode(article);
  ASSERT_NE(expected, article);
  for (const auto& outs : results) {
    ASSERT_EQ(outs.size(), static_cast<std::size_t>(kRounds));
    for (const auto& out : outs) ASSERT_EQ(out, expected);
  }
}

}  // namespace

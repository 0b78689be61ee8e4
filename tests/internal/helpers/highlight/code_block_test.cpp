#include "internal/helpers/highlight/detail/code_block.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using helpers::highlight::FindCodeBlocks;

struct FoundCase {
  std::string name;
  std::string html;
  std::string code_tag;
  std::string language;
  std::string text;
};

class FindsBlock : public testing::TestWithParam<FoundCase> {};

TEST_P(FindsBlock, ReadsTagLanguageAndText) {
  const auto& c = GetParam();
  const std::string html = "<p>a</p>\n" + c.html + "\n<p>b</p>";
  const auto blocks = FindCodeBlocks(html);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].begin, 9u);
  EXPECT_EQ(blocks[0].end, 9u + c.html.size());
  EXPECT_EQ(blocks[0].code_tag, c.code_tag);
  EXPECT_EQ(blocks[0].language, c.language);
  EXPECT_EQ(blocks[0].text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FindsBlock,
    testing::Values(
        FoundCase{"Plain", "<pre><code>x := 1</code></pre>", "<code>", "", "x := 1"},
        FoundCase{"Language", R"(<pre><code class="language-go">x</code></pre>)", R"(<code class="language-go">)", "go",
                  "x"},
        FoundCase{"LanguageAfterOtherClass", R"(<pre><code class="x  language-php y">a</code></pre>)",
                  R"(<code class="x  language-php y">)", "php", "a"},
        FoundCase{"SingleQuotesAndOtherAttributes", R"(<pre><code id=a class='language-sql'>b</code></pre>)",
                  R"(<code id=a class='language-sql'>)", "sql", "b"},
        FoundCase{"UnquotedClass", "<pre><code class=language-rust>c</code></pre>", "<code class=language-rust>",
                  "rust", "c"},
        FoundCase{"QuotedGreaterThan", R"(<pre><code title="a>b" class="language-go">d</code></pre>)",
                  R"(<code title="a>b" class="language-go">)", "go", "d"},
        FoundCase{"UpperCaseTags", R"(<PRE><CODE CLASS="language-go">e</CODE></PRE>)", R"(<CODE CLASS="language-go">)",
                  "go", "e"},
        FoundCase{"FirstClassAttributeCounts", R"(<pre><code class="x" class="language-go">f</code></pre>)",
                  R"(<code class="x" class="language-go">)", "", "f"},
        FoundCase{"BarePrefixIsNoLanguage", R"(<pre><code class="language-">g</code></pre>)",
                  R"(<code class="language-">)", "", "g"},
        FoundCase{"EscapedTextAndLines", "<pre><code class=\"language-go\">a &lt;-chan\n\tb &amp;&amp; c</code></pre>",
                  R"(<code class="language-go">)", "go", "a &lt;-chan\n\tb &amp;&amp; c"},
        FoundCase{"Empty", R"(<pre><code class="language-go"></code></pre>)", R"(<code class="language-go">)", "go",
                  ""},
        // A '<' that opens no tag is text to a browser, so it is to us.
        FoundCase{"ChannelArrow", R"(<pre><code class="language-go">sem <- struct{}{}</code></pre>)",
                  R"(<code class="language-go">)", "go", "sem <- struct{}{}"},
        FoundCase{"LessThanBlankNumber", R"(<pre><code class="language-c">if (i < 5) x <<= 1;</code></pre>)",
                  R"(<code class="language-c">)", "c", "if (i < 5) x <<= 1;"},
        FoundCase{"LessThanNumber", R"(<pre><code class="language-go">if x<5 {}</code></pre>)",
                  R"(<code class="language-go">)", "go", "if x<5 {}"},
        FoundCase{"ShiftAndHeart", R"(<pre><code class="language-go">a << b // <3</code></pre>)",
                  R"(<code class="language-go">)", "go", "a << b // <3"},
        FoundCase{"SlashInCodeTag", R"(<pre><code/class="language-go">x</code></pre>)",
                  R"(<code/class="language-go">)", "go", "x"}),
    [](const auto& info) { return info.param.name; });

struct NotFoundCase {
  std::string name;
  std::string html;
};

class FindsNoBlock : public testing::TestWithParam<NotFoundCase> {};

TEST_P(FindsNoBlock, SkipsIt) { EXPECT_TRUE(FindCodeBlocks(GetParam().html).empty()) << GetParam().html; }

INSTANTIATE_TEST_SUITE_P(
    Shapes, FindsNoBlock,
    testing::Values(
        NotFoundCase{"PreAlone", "<pre>x</pre>"},
        NotFoundCase{"PreWithAttributes", R"(<pre class="x"><code class="language-go">x</code></pre>)"},
        NotFoundCase{"SpaceBeforeCode", R"(<pre> <code class="language-go">x</code></pre>)"},
        NotFoundCase{"OtherElement", R"(<pre><codex class="language-go">x</codex></pre>)"},
        NotFoundCase{"MarkupInside", R"(<pre><code class="language-go">fmt.<b>Println</b></code></pre>)"},
        // "<b" opens a tag for a browser, even with no space before it.
        NotFoundCase{"LetterAfterLessThan", R"(<pre><code class="language-go">if a<b {}</code></pre>)"},
        NotFoundCase{"EndTagInside", R"(<pre><code class="language-go">x</b></code></pre>)"},
        NotFoundCase{"CommentInside", R"(<pre><code class="language-go">x<!-- y --></code></pre>)"},
        NotFoundCase{"ProcessingInstructionInside", R"(<pre><code class="language-php"><?php echo 1;</code></pre>)"},
        NotFoundCase{"InAComment", R"(<!-- <pre><code class="language-go">x</code></pre> -->)"},
        NotFoundCase{"InAnAttribute", R"(<a title="<pre><code class=language-go>x</code></pre>">a</a>)"},
        NotFoundCase{"InATextarea", R"(<textarea><pre><code class="language-go">x</code></pre></textarea>)"},
        NotFoundCase{"Unclosed", R"(<p>a</p><pre><code class="language-go">func main() {)"},
        NotFoundCase{"UnclosedTag", R"(<pre><code class="language-go")"},
        NotFoundCase{"UnclosedQuote", R"(<pre><code class="language-go>x</code></pre>)"},
        NotFoundCase{"CodeNotClosedByPre", R"(<pre><code class="language-go">x</code></p>)"},
        // A malformed block hides everything up to its </pre>, so the
        // well-formed block that closes it is not taken apart.
        NotFoundCase{"Nested", R"(<pre><code class="language-go"><pre><code class="language-go">x</code></pre></code></pre>)"},
        NotFoundCase{"UnclosedThenBlock",
                     "<pre><code class=\"language-go\">a\n<p>t</p>\n<pre><code class=\"language-go\">b</code></pre>"}),
    [](const auto& info) { return info.param.name; });

TEST(FindCodeBlocks, FindsEveryBlockInOrderAndResumesAfterAMalformedOne) {
  const std::string html =
      "<pre><code class=\"language-go\">a</code></pre>"
      "<pre><code class=\"language-go\">b<i>x</i></code></pre>"
      "<pre><code>c</code></pre><pre>plain</pre>"
      "<pre><code class=\"language-sql\">d</code></pre>";
  const auto blocks = FindCodeBlocks(html);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].text, "a");
  EXPECT_EQ(blocks[1].text, "c");
  EXPECT_EQ(blocks[1].language, "");
  EXPECT_EQ(blocks[2].text, "d");
  EXPECT_EQ(blocks[2].language, "sql");
  EXPECT_EQ(blocks[2].end, html.size());
}

}  // namespace

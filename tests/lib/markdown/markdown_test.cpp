#include "lib/markdown/markdown.h"

#include <gtest/gtest.h>

namespace {

TEST(MarkdownToHtml, RendersCommonMarkWithTheGithubExtensions) {
  struct Case {
    const char* name;
    std::string_view source, html;
  };
  const Case cases[] = {
      {"heading and paragraph", "## Каналы\n\nТекст *с акцентом*.", "<h2>Каналы</h2>\n<p>Текст <em>с акцентом</em>.</p>\n"},
      {"list", "- один\n- два\n", "<ul>\n<li>один</li>\n<li>два</li>\n</ul>\n"},
      {"table", "| a | b |\n|---|---|\n| 1 | 2 |\n",
       "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n<td>2</td>\n</tr>\n"
       "</tbody>\n</table>\n"},
      {"strikethrough", "~~старое~~ новое", "<p><del>старое</del> новое</p>\n"},
      {"fenced Go block", "```go\nsem <- struct{}{}\n```\n",
       "<pre><code class=\"language-go\">sem &lt;- struct{}{}\n</code></pre>\n"},
      {"inline HTML is kept", "Текст <b>жирный</b>", "<p>Текст <b>жирный</b></p>\n"},
      {"link", "[блог](https://kvarcel.ru/)", "<p><a href=\"https://kvarcel.ru/\">блог</a></p>\n"},
      {"autolink", "см. https://kvarcel.ru", "<p>см. <a href=\"https://kvarcel.ru\">https://kvarcel.ru</a></p>\n"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(markdown::ToHtml(c.source), c.html) << c.name;
}

}  // namespace

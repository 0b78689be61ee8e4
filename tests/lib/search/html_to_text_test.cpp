#include <gtest/gtest.h>

#include "lib/search/html_to_text.h"

namespace {

TEST(SearchHtmlToText, KeepsTheTextOfAnArticle) {
  struct Case {
    std::string html, text;
  } cases[] = {
      {"<p>Привет, <b>мир</b>!</p><p>Ещё</p>", "Привет, мир!\nЕщё\n"},
      {"<b>Go</b>lang и <a href=\"/x\">ссылка</a><i>курсив</i>", "Golang и ссылкакурсив"},
      {"Go<br>Rust<BR/>C", "Go\nRust\nC"},
      // A heading ends its sentence unless it ends with its own mark.
      {"<h2 id=\"a\">Заголовок</h2>текст", "Заголовок.\nтекст"},
      {"<h3>Про <code>select</code> </h3>\n<p>Текст</p>", "Про select. \n\nТекст\n"},
      {"<h1>Зачем?</h1><h2>Итак:</h2><h4>Далее…</h4><h6>Конец.</h6>", "Зачем?\nИтак:\nДалее…\nКонец.\n"},
      {"<p>Абзац</p><h2> </h2><h7>a</h7>b", "Абзац\n \na\nb"},
      // References.
      {"&lt;tag&gt; &amp; &quot;q&quot; &#39;s&#39; &apos;", "<tag> & \"q\" 's' '"},
      {"a&nbsp;b &mdash; &laquo;ё&raquo; &hellip;", "a\u00A0b — «ё» …"},
      {"&#1105; &#x451; &#X451; &#1105 x", "ё ё ё ё x"},
      {"&#0; &#xD800; &#x110000; &#99999999999;", "\uFFFD \uFFFD \uFFFD \uFFFD"},
      {"&bogus; &amp &#; &#x; & x &", "&bogus; &amp &#; &#x; & x &"},
      // Code keeps its text, white space included.
      {"<pre><code>if a &lt; b {\n  return\n}</code></pre>", "if a < b {\n  return\n}\n"},
      {"<p>Вызовите <code>fmt.Println</code></p>", "Вызовите fmt.Println\n"},
      // Scripts and styles are skipped to their end tag, in any letter case.
      {"a<script>if (a < b) x = '</p>';</script>b", "a\nb"},
      {"<SCRIPT type=x>evil()</ScRiPt >после", "после"},
      {"a<style>p > b { color: red }</style>b", "a\nb"},
      {"a<script>never closed", "a\n"},
      {"a<scripts>b</scripts>", "a\nb\n"},
      // Comments, declarations, attributes holding '>'.
      {"a<!-- <p>скрыто</p> -->b", "ab"},
      {"a<!-- не закрыт", "a"},
      {"<!DOCTYPE html><?xml x?><p>x", "x"},
      {"<a title=\"x>y\" data-z='>' href=/>ссылка</a>", "ссылка"},
      {"<p class=don't>текст</p>", "текст\n"},
      // A '<' that starts no tag stays.
      {"a < b и c>d, 1<2", "a < b и c>d, 1<2"},
      {"a </ b", "a </ b"},
      {"текст<a href=", "текст"},
      {"\xFF<b>\xD0</b>", "\xFF\xD0"},
  };
  for (const Case& c : cases) EXPECT_EQ(search::HtmlToText(c.html), c.text) << c.html;
}

}  // namespace

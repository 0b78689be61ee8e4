#pragma once

#include <string>
#include <string_view>

namespace search {

// The text of an HTML fragment, for indexing and snippets: tags and comments
// dropped (block elements and <br> leave a line break, inline ones such as
// <b>, <a>, <code> nothing, so words stay whole), the content of <script>
// and <style> skipped, that of <pre> and <code> kept as it is, and character
// references decoded: &lt; &gt; &amp; &quot; &apos; &#39; &nbsp; (as
// U+00A0), typographic ones (&mdash; &laquo; &hellip; ...) and numeric ones
// (&#1105; &#x451;, invalid values as U+FFFD). An unknown or cut reference
// stays as written. Bytes that are not UTF-8 are passed on as they are.
std::string HtmlToText(std::string_view html);

}  // namespace search

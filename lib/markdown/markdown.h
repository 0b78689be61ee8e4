#pragma once

#include <string>
#include <string_view>

namespace markdown {

// CommonMark with GitHub's tables, strikethrough and autolinks, as HTML.
// A fenced block with a language becomes <pre><code class="language-X">.
// Raw HTML in the source is kept: the text's author is trusted, as with a
// text written in HTML.
std::string ToHtml(std::string_view source);

}  // namespace markdown

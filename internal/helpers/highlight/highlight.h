#pragma once

#include <string>
#include <string_view>

namespace helpers {

// Colours the code blocks of an article body. A block is written
//   <pre><code class="language-go">escaped code</code></pre>
// (the class list may hold other names too) and becomes
//   <pre class="code" tabindex="0" data-lang="Go"><code class="language-go">
//   ...<span class="k">func</span>...</code></pre>
// with the <code> tag kept as written. Everything else stays byte for byte:
// text outside blocks, blocks without a language or in one we do not know,
// blocks with markup inside or an entity we cannot read, unclosed blocks,
// and any block the highlighter fails on. Safe to call from many threads;
// meant for building page data, not for every request.
std::string HighlightCode(std::string_view article_html);

}  // namespace helpers

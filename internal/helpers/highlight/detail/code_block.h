#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace helpers::highlight {

// One <pre><code ...>text</code></pre> of an article, as views into it.
struct CodeBlock {
  std::size_t begin = 0;      // offset of "<pre>"
  std::size_t end = 0;        // offset just past "</pre>"
  std::string_view code_tag;  // the <code ...> start tag as written
  std::string_view language;  // X of the first "language-X" class; empty if none
  std::string_view text;      // between the tags, still escaped
};

// The blocks of `html` in order. A block is exactly "<pre>" directly followed
// by a <code> start tag, text without markup (a '<' that opens no tag, as in
// "ch <- 1", is text), then "</code></pre>" (tag names in any case). The
// html is read tag by tag, so a "<pre>" inside a comment, an attribute value
// or raw text is none. A <pre><code> that does not have this shape is skipped
// up to the next "</pre>" (or the end), so nothing inside a malformed block
// counts.
std::vector<CodeBlock> FindCodeBlocks(std::string_view html);

}  // namespace helpers::highlight

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reading stored HTML the way a browser's tokenizer reads it: where markup
// starts, what a tag says, where a comment or a raw text element ends.
namespace helpers::html {

inline constexpr std::size_t kCutOff = std::string_view::npos;

// Whether the '<' that `rest` starts with opens markup: followed by an ASCII
// letter (a start tag), '/' and anything (an end tag, "</>" or a bogus
// comment), '!' (a comment or doctype) or '?' (a bogus comment). Any other
// '<' is text: "<-", "< 5", "<<", "<=", "<3", "<ж", and "</" at the very end.
bool StartsMarkup(std::string_view rest);

// The offset of the first '<' at or after `from` that opens markup; npos if none.
std::size_t FindMarkup(std::string_view html, std::size_t from);

struct Attribute {
  std::string_view name;   // as written
  std::string_view value;  // as written, without its quotes; not decoded
};

enum class MarkupKind {
  kStartTag,
  kEndTag,
  kComment,       // <!-- ... -->
  kBogusComment,  // <!DOCTYPE ...>, <?php ...>, </ 5>: up to the first '>'
  kCData,         // <![CDATA[ ... ]]>, only inside SVG or MathML
  kNothing,       // "</>", which a browser drops
};

struct Markup {
  MarkupKind kind = MarkupKind::kNothing;
  std::size_t begin = 0;       // the '<'
  std::size_t end = kCutOff;   // just past its '>'; kCutOff when the text ends inside it
  std::string name;            // of a tag, ASCII letters lowered
  bool self_closing = false;   // a start tag written "<x ... />"
  std::vector<Attribute> attributes;  // of a tag, in order; a repeated name keeps the first

  bool IsCutOff() const { return end == kCutOff; }
  const Attribute* Find(std::string_view attribute) const;  // ASCII case ignored
};

// Reads the markup whose '<' stands at `lt`, where StartsMarkup holds.
// `foreign` is true inside SVG or MathML, where "<![CDATA[" opens a section.
Markup ReadMarkup(std::string_view html, std::size_t lt, bool foreign = false);

// An element whose text is read up to its own end tag, with no markup
// inside: <script>, <style>, <textarea>, <title>, ... (by lowered name).
bool HoldsRawText(std::string_view name);

// Where the text of a raw text element ends: script, style, textarea, title
// and the like hold text, not markup, up to their own end tag.
struct RawTextEnd {
  std::size_t at = kCutOff;  // the "</name" that ends it; kCutOff when missing
  // A script cut off inside "<!-- <script>": its end tag alone would not end
  // it, "-->" must come first.
  bool script_in_comment = false;
};

// `from` is just past the element's start tag, `name` its lowered name.
RawTextEnd FindRawTextEnd(std::string_view html, std::size_t from, std::string_view name);

}  // namespace helpers::html

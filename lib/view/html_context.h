#pragma once

// Where a position of a template stands in the HTML, found by scanning the
// template's static text. The parser asks it how a print at that position is
// escaped, and refuses prints where no escaping is safe.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace view {

enum class HtmlState : std::uint8_t {
  Text,         // element content: markup allowed
  Rcdata,       // inside <title> or <textarea>
  TagOpen,      // just after '<' (or "</")
  TagName,      // reading a tag name
  Tag,          // inside a tag, between attributes
  AttrName,     // reading an attribute name
  AttrNameOpen, // after {{ if }} or {{ range }} where a path may stand inside
                // an attribute name: only the name's end may follow
  AfterName,    // after an attribute name, '=' may follow
  BeforeValue,  // after '='
  AttrValue,    // inside a quoted attribute value
  Unquoted,     // inside an unquoted attribute value
  Comment,      // <!-- ... -->
  Decl,         // <!DOCTYPE ...>, <?...>, bogus comments
  Script,       // <script> content
  Style,        // <style> content
};

enum class HtmlElement : std::uint8_t { Other, Script, Style, Title, Textarea };
enum class AttrKind : std::uint8_t { Normal, URL, JS, CSS, Document };
enum class JsState : std::uint8_t {
  Expr, DqStr, SqStr, Template, Regex, RegexClass, LineComment, BlockComment,
  Lost,  // a string or regular expression ran past a line's end: the reading is off
};
// Whether a '/' in JavaScript starts a regular expression or divides.
enum class JsSlash : std::uint8_t { Regex, Div, Unknown };
// Whether only white space and comments stand before this point of the
// line, where "-->" starts a comment.
enum class JsLineStart : std::uint8_t { Yes, No, Unknown };
enum class CssState : std::uint8_t { Expr, DqStr, SqStr, Comment };
enum class URLPart : std::uint8_t { Start, PreQuery, Query, Unknown };

struct HtmlContext {
  HtmlState state = HtmlState::Text;
  HtmlElement element = HtmlElement::Other;  // the element of the tag (or RCDATA) we are in
  bool end_tag = false;
  AttrKind attr = AttrKind::Normal;
  char delim = 0;  // quote of the attribute value
  JsState js = JsState::Expr;
  JsSlash slash = JsSlash::Regex;
  JsLineStart line_start = JsLineStart::Yes;
  CssState css = CssState::Expr;
  URLPart url = URLPart::Start;
  // A printed value may stand in the URL's scheme (before any ':', '/', '?'
  // or '#' of the template's text).
  bool scheme_printed = false;
  // The tag or attribute name being read; in a URL attribute before its
  // scheme is settled, the static text of the value so far.
  std::string pending;

  friend bool operator==(const HtmlContext&, const HtmlContext&) = default;
};

// How a print is escaped.
enum class Escaper : std::uint8_t {
  HtmlText,      // element text: trusted HTML as is, the rest HTML-escaped
  Html,          // RCDATA and plain attribute values: everything HTML-escaped
  URLStart,      // start of a URL: scheme checked, then normalised
  URLStartAgain, // start of a URL after another print: no scheme at all allowed
  URLNormalize,  // later in a URL, before '?' or '#'
  URLQuery,      // query or fragment
  JSValue,       // a JavaScript expression: the value as a literal
  JSString,      // inside a JavaScript string literal
  CSSValue,      // a CSS value: safe tokens only
  CSSString,     // inside a CSS string literal
};

struct PrintPlan {
  Escaper escaper;
  bool in_attr;             // also HTML-escape (JS/CSS values in attributes)
  std::string_view prefix;  // URLStart: static text before the value
};

struct ScanError {
  std::size_t offset;  // into the scanned text
  std::string message;
};

// Moves `c` over a piece of static text.
std::optional<ScanError> Advance(HtmlContext& c, std::string_view text);

// The escaping of a print at `c`, or why nothing may be printed there. The
// plan's prefix views c.pending.
std::optional<PrintPlan> PlanPrint(const HtmlContext& c, std::string& why);
// The context after a print.
void AfterPrint(HtmlContext& c);

// The context where two paths of a template meet, or none when no single
// context describes both.
std::optional<HtmlContext> Join(const HtmlContext& a, const HtmlContext& b);

// A short human description, for errors.
std::string Describe(const HtmlContext& c);

}  // namespace view

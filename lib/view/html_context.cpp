#include "lib/view/html_context.h"

#include <array>

namespace view {
namespace {

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f'; }
bool IsAlpha(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool IsIdentChar(char ch) {
  return IsAlpha(ch) || (ch >= '0' && ch <= '9') || ch == '_' || ch == '$' || static_cast<unsigned char>(ch) >= 0x80;
}
char Lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Position of "</name" (any letter case) followed by a space, '/' or '>' or
// the end of the text; npos when absent.
std::size_t FindEndTag(std::string_view s, std::string_view name) {
  for (std::size_t i = s.find("</"); i != std::string_view::npos; i = s.find("</", i + 1)) {
    std::size_t j = i + 2;
    if (s.size() - j < name.size()) return std::string_view::npos;
    bool same = true;
    for (std::size_t k = 0; k < name.size(); ++k) {
      if (Lower(s[j + k]) != name[k]) {
        same = false;
        break;
      }
    }
    if (!same) continue;
    j += name.size();
    if (j == s.size() || IsSpace(s[j]) || s[j] == '/' || s[j] == '>') return i;
  }
  return std::string_view::npos;
}

std::string_view ElementName(HtmlElement e) {
  switch (e) {
    case HtmlElement::Script:
      return "script";
    case HtmlElement::Style:
      return "style";
    case HtmlElement::Title:
      return "title";
    case HtmlElement::Textarea:
      return "textarea";
    case HtmlElement::Other:
      break;
  }
  return "";
}

HtmlElement ClassifyElement(std::string_view name) {
  if (name == "script") return HtmlElement::Script;
  if (name == "style") return HtmlElement::Style;
  if (name == "title") return HtmlElement::Title;
  if (name == "textarea") return HtmlElement::Textarea;
  return HtmlElement::Other;
}

constexpr std::array<std::string_view, 19> kURLAttrs = {
    "href",     "src",    "action",  "formaction", "cite",     "data",     "poster",
    "background", "longdesc", "codebase", "manifest", "icon",  "ping",     "srcset",
    "xlink:href", "profile", "usemap", "classid",  "archive",
};

AttrKind ClassifyAttr(std::string_view name) {
  if (name.size() > 2 && name.starts_with("on")) return AttrKind::JS;
  if (name == "style") return AttrKind::CSS;
  if (name == "srcdoc") return AttrKind::Document;
  for (std::string_view u : kURLAttrs) {
    if (name == u) return AttrKind::URL;
  }
  return AttrKind::Normal;
}

void EnterValue(HtmlContext& c, char delim) {
  c.state = delim ? HtmlState::AttrValue : HtmlState::Unquoted;
  c.delim = delim;
  c.js = JsState::Expr;
  c.slash = JsSlash::Regex;
  c.line_start = JsLineStart::Yes;
  c.css = CssState::Expr;
  c.url = URLPart::Start;
  c.scheme_printed = false;
  c.pending.clear();
}

void LeaveTag(HtmlContext& c) {
  HtmlElement e = c.end_tag ? HtmlElement::Other : c.element;
  c = HtmlContext{};
  switch (e) {
    case HtmlElement::Script:
      c.state = HtmlState::Script;
      break;
    case HtmlElement::Style:
      c.state = HtmlState::Style;
      break;
    case HtmlElement::Title:
    case HtmlElement::Textarea:
      c.state = HtmlState::Rcdata;
      c.element = e;
      break;
    case HtmlElement::Other:
      break;
  }
}

bool JsKeywordBeforeExpr(std::string_view w) {
  constexpr std::array<std::string_view, 12> kw = {"return", "typeof", "instanceof", "in",   "of",   "new",
                                                   "delete", "void",   "throw",      "case", "else", "do"};
  for (std::string_view k : kw) {
    if (w == k) return true;
  }
  return false;
}

// Length of the JavaScript line terminator at s[i] (LF, CR, U+2028, U+2029), or 0.
std::size_t LineBreakAt(std::string_view s, std::size_t i) {
  if (s[i] == '\n' || s[i] == '\r') return 1;
  if (static_cast<unsigned char>(s[i]) == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
    return 3;
  }
  return 0;
}

// Scripts are read as classic scripts, where "<!--" anywhere and "-->" at the
// start of a line begin a line comment.
std::optional<ScanError> AdvanceJs(HtmlContext& c, std::string_view s, std::size_t base) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    std::size_t eol = LineBreakAt(s, i);
    char next = i + 1 < s.size() ? s[i + 1] : 0;
    switch (c.js) {
      case JsState::Expr:
        if (eol) {
          c.line_start = JsLineStart::Yes;
          i += eol - 1;
          break;
        }
        if (IsSpace(ch) || ch == '\v') break;
        if (s.substr(i).starts_with("<!--")) {
          c.js = JsState::LineComment;
          i += 3;
          break;
        }
        if (s.substr(i).starts_with("-->")) {
          if (c.line_start == JsLineStart::Yes) {
            c.js = JsState::LineComment;
            i += 2;
            break;
          }
          if (c.line_start == JsLineStart::Unknown) {
            return ScanError{base + i, "'-->' could start a comment or not here, depending on the branch taken"};
          }
        }
        if (ch == '/' && next == '/') {
          c.js = JsState::LineComment;
          ++i;
          break;
        }
        if (ch == '/' && next == '*') {
          c.js = JsState::BlockComment;
          ++i;
          break;
        }
        c.line_start = JsLineStart::No;
        if (ch == '"') {
          c.js = JsState::DqStr;
        } else if (ch == '\'') {
          c.js = JsState::SqStr;
        } else if (ch == '`') {
          c.js = JsState::Template;
        } else if (ch == '/') {
          if (c.slash == JsSlash::Regex) {
            c.js = JsState::Regex;
          } else if (c.slash == JsSlash::Div) {
            c.slash = JsSlash::Regex;
          } else {
            return ScanError{base + i, "'/' could start a regular expression or divide here"};
          }
        } else if (IsIdentChar(ch)) {
          std::size_t j = i;
          while (j < s.size() && IsIdentChar(s[j])) ++j;
          c.slash = JsKeywordBeforeExpr(s.substr(i, j - i)) ? JsSlash::Regex : JsSlash::Div;
          i = j - 1;
        } else if (ch == ')' || ch == ']') {
          c.slash = JsSlash::Div;
        } else {
          c.slash = JsSlash::Regex;
        }
        break;
      case JsState::DqStr:
      case JsState::SqStr:
        if (ch == '\\') {
          // A backslash before a line break continues the string; CR LF is one break.
          i += (next == '\r' && i + 2 < s.size() && s[i + 2] == '\n') ? 2 : 1;
        } else if (ch == '\n' || ch == '\r') {
          c.js = JsState::Lost;
        } else if ((ch == '"' && c.js == JsState::DqStr) || (ch == '\'' && c.js == JsState::SqStr)) {
          c.js = JsState::Expr;
          c.slash = JsSlash::Div;
        }
        break;
      case JsState::Template:
        if (ch == '\\') {
          ++i;
        } else if (ch == '`') {
          c.js = JsState::Expr;
          c.slash = JsSlash::Div;
        }
        break;
      case JsState::Regex:
      case JsState::RegexClass:
        if (eol || (ch == '\\' && i + 1 < s.size() && LineBreakAt(s, i + 1))) {
          c.js = JsState::Lost;
        } else if (ch == '\\') {
          ++i;
        } else if (c.js == JsState::RegexClass) {
          if (ch == ']') c.js = JsState::Regex;
        } else if (ch == '[') {
          c.js = JsState::RegexClass;
        } else if (ch == '/') {
          c.js = JsState::Expr;
          c.slash = JsSlash::Div;
        }
        break;
      case JsState::LineComment:
        if (eol) {
          c.js = JsState::Expr;
          c.line_start = JsLineStart::Yes;
          i += eol - 1;
        }
        break;
      case JsState::BlockComment:
        if (eol) {
          c.line_start = JsLineStart::Yes;
          i += eol - 1;
        } else if (ch == '*' && next == '/') {
          c.js = JsState::Expr;
          ++i;
        }
        break;
      case JsState::Lost:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

void AdvanceCss(HtmlContext& c, std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    switch (c.css) {
      case CssState::Expr:
        if (ch == '"') {
          c.css = CssState::DqStr;
        } else if (ch == '\'') {
          c.css = CssState::SqStr;
        } else if (ch == '/' && i + 1 < s.size() && s[i + 1] == '*') {
          c.css = CssState::Comment;
          ++i;
        }
        break;
      case CssState::DqStr:
      case CssState::SqStr:
        if (ch == '\\') {
          ++i;
        } else if ((ch == '"' && c.css == CssState::DqStr) || (ch == '\'' && c.css == CssState::SqStr)) {
          c.css = CssState::Expr;
        }
        break;
      case CssState::Comment:
        if (ch == '*' && i + 1 < s.size() && s[i + 1] == '/') {
          c.css = CssState::Expr;
          ++i;
        }
        break;
    }
  }
}

std::optional<ScanError> AdvanceURL(HtmlContext& c, std::string_view s, std::size_t base) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char ch = s[i];
    if (c.url == URLPart::Query) break;
    if (ch == ':' && c.scheme_printed) {
      return ScanError{base + i, "a ':' here would let the value printed before it choose the URL's scheme"};
    }
    if (ch == '?' || ch == '#') {
      c.url = URLPart::Query;
      c.pending.clear();
      c.scheme_printed = false;
    } else if (ch == ':' || ch == '/') {
      if (c.url == URLPart::Start) {
        c.url = URLPart::PreQuery;
        c.pending.clear();
      }
      c.scheme_printed = false;
    } else if (c.url == URLPart::Start && !c.scheme_printed) {
      c.pending.push_back(ch);
    }
  }
  return std::nullopt;
}

std::optional<ScanError> AdvanceValue(HtmlContext& c, std::string_view s, std::size_t base) {
  switch (c.attr) {
    case AttrKind::JS:
      return AdvanceJs(c, s, base);
    case AttrKind::CSS:
      AdvanceCss(c, s);
      break;
    case AttrKind::URL:
      return AdvanceURL(c, s, base);
    case AttrKind::Normal:
    case AttrKind::Document:
      break;
  }
  return std::nullopt;
}

// In a tag, the ways of standing between attributes.
bool BetweenAttrs(HtmlState s) {
  return s == HtmlState::Tag || s == HtmlState::AttrName || s == HtmlState::AttrNameOpen || s == HtmlState::AfterName;
}

bool InAttrName(HtmlState s) { return s == HtmlState::AttrName || s == HtmlState::AttrNameOpen; }

}  // namespace

std::optional<ScanError> Advance(HtmlContext& c, std::string_view s) {
  constexpr auto npos = std::string_view::npos;
  std::size_t i = 0;
  while (i < s.size()) {
    char ch = s[i];
    switch (c.state) {
      case HtmlState::Text: {
        std::size_t lt = s.find('<', i);
        if (lt == npos) return std::nullopt;
        i = lt + 1;
        c.state = HtmlState::TagOpen;
        c.end_tag = false;
        break;
      }
      case HtmlState::TagOpen:
        if (IsAlpha(ch)) {
          c.state = HtmlState::TagName;
          c.pending.clear();
        } else if (ch == '/' && !c.end_tag) {
          c.end_tag = true;
          ++i;
        } else if (c.end_tag) {
          c.state = HtmlState::Decl;
        } else if (ch == '!' && s.substr(i).starts_with("!--")) {
          c.state = HtmlState::Comment;
          i += 3;
        } else if (ch == '!' || ch == '?') {
          c.state = HtmlState::Decl;
          ++i;
        } else {
          c.state = HtmlState::Text;
        }
        break;
      case HtmlState::TagName:
        if (IsSpace(ch) || ch == '/' || ch == '>') {
          c.element = ClassifyElement(c.pending);
          c.pending.clear();
          c.state = HtmlState::Tag;
        } else {
          c.pending.push_back(Lower(ch));
          ++i;
        }
        break;
      case HtmlState::Tag:
        if (IsSpace(ch) || ch == '/') {
          ++i;
        } else if (ch == '>') {
          ++i;
          LeaveTag(c);
        } else if (ch == '=' || ch == '"' || ch == '\'' || ch == '<') {
          return ScanError{i, std::string("unexpected '") + ch + "' inside a tag"};
        } else {
          c.state = HtmlState::AttrName;
          c.pending.clear();
        }
        break;
      case HtmlState::AttrName:
        if (IsSpace(ch) || ch == '/' || ch == '>' || ch == '=') {
          c.state = HtmlState::AfterName;
        } else {
          c.pending.push_back(Lower(ch));
          ++i;
        }
        break;
      case HtmlState::AttrNameOpen:
        if (IsSpace(ch) || ch == '/' || ch == '>') {
          c.state = HtmlState::Tag;
        } else {
          return ScanError{i, "an attribute name that a branch of {{ if }} or {{ range }} leaves unfinished "
                              "cannot go on after it"};
        }
        break;
      case HtmlState::AfterName:
        if (IsSpace(ch)) {
          ++i;
        } else if (ch == '=') {
          ++i;
          c.attr = ClassifyAttr(c.pending);
          c.pending.clear();
          c.state = HtmlState::BeforeValue;
        } else {
          c.pending.clear();
          c.state = HtmlState::Tag;
        }
        break;
      case HtmlState::BeforeValue:
        if (IsSpace(ch)) {
          ++i;
        } else if (ch == '"' || ch == '\'') {
          ++i;
          EnterValue(c, ch);
        } else if (ch == '>') {
          c.attr = AttrKind::Normal;
          c.state = HtmlState::Tag;
        } else {
          EnterValue(c, 0);
        }
        break;
      case HtmlState::Unquoted:
        if (IsSpace(ch) || ch == '>') {
          c.attr = AttrKind::Normal;
          c.state = HtmlState::Tag;
        } else {
          ++i;
        }
        break;
      case HtmlState::AttrValue: {
        std::size_t end = s.find(c.delim, i);
        std::string_view part = s.substr(i, end == npos ? npos : end - i);
        if (auto err = AdvanceValue(c, part, i)) return err;
        if (end == npos) return std::nullopt;
        i = end + 1;
        HtmlElement e = c.element;
        bool end_tag = c.end_tag;
        c = HtmlContext{};
        c.state = HtmlState::Tag;
        c.element = e;
        c.end_tag = end_tag;
        break;
      }
      case HtmlState::Comment: {
        std::size_t end = s.find("-->", i);
        if (end == npos) return std::nullopt;
        i = end + 3;
        c = HtmlContext{};
        break;
      }
      case HtmlState::Decl: {
        std::size_t end = s.find('>', i);
        if (end == npos) return std::nullopt;
        i = end + 1;
        c = HtmlContext{};
        break;
      }
      case HtmlState::Rcdata: {
        std::size_t end = FindEndTag(s.substr(i), ElementName(c.element));
        if (end == npos) return std::nullopt;
        i += end + 2;
        c = HtmlContext{};
        c.state = HtmlState::TagName;
        c.end_tag = true;
        break;
      }
      case HtmlState::Script:
      case HtmlState::Style: {
        bool script = c.state == HtmlState::Script;
        std::size_t end = FindEndTag(s.substr(i), script ? "script" : "style");
        std::string_view part = s.substr(i, end == npos ? npos : end);
        if (script) {
          if (auto err = AdvanceJs(c, part, i)) return err;
        } else {
          AdvanceCss(c, part);
        }
        if (end == npos) return std::nullopt;
        i += end + 2;
        c = HtmlContext{};
        c.state = HtmlState::TagName;
        c.end_tag = true;
        break;
      }
    }
  }
  return std::nullopt;
}

namespace {

std::optional<PrintPlan> PlanJs(const HtmlContext& c, bool in_attr, std::string& why) {
  switch (c.js) {
    case JsState::Expr:
      return PrintPlan{Escaper::JSValue, in_attr, {}};
    case JsState::DqStr:
    case JsState::SqStr:
      return PrintPlan{Escaper::JSString, in_attr, {}};
    case JsState::Template:
      why = "cannot print inside a JavaScript template literal";
      break;
    case JsState::Regex:
    case JsState::RegexClass:
      why = "cannot print inside a JavaScript regular expression";
      break;
    case JsState::LineComment:
    case JsState::BlockComment:
      why = "cannot print inside a JavaScript comment";
      break;
    case JsState::Lost:
      why = "cannot print here: a JavaScript string or regular expression before it runs past the end of a line";
      break;
  }
  return std::nullopt;
}

std::optional<PrintPlan> PlanCss(const HtmlContext& c, bool in_attr, std::string& why) {
  switch (c.css) {
    case CssState::Expr:
      return PrintPlan{Escaper::CSSValue, in_attr, {}};
    case CssState::DqStr:
    case CssState::SqStr:
      return PrintPlan{Escaper::CSSString, in_attr, {}};
    case CssState::Comment:
      why = "cannot print inside a CSS comment";
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PrintPlan> PlanPrint(const HtmlContext& c, std::string& why) {
  switch (c.state) {
    case HtmlState::Text:
      return PrintPlan{Escaper::HtmlText, false, {}};
    case HtmlState::Rcdata:
      return PrintPlan{Escaper::Html, false, {}};
    case HtmlState::AttrValue:
      switch (c.attr) {
        case AttrKind::Normal:
          return PrintPlan{Escaper::Html, true, {}};
        case AttrKind::JS:
          return PlanJs(c, true, why);
        case AttrKind::CSS:
          return PlanCss(c, true, why);
        case AttrKind::Document:
          why = "cannot print into a srcdoc attribute: its value is a whole HTML document";
          return std::nullopt;
        case AttrKind::URL:
          switch (c.url) {
            case URLPart::Start:
              if (c.scheme_printed) return PrintPlan{Escaper::URLStartAgain, true, {}};
              return PrintPlan{Escaper::URLStart, true, c.pending};
            case URLPart::PreQuery:
              return PrintPlan{Escaper::URLNormalize, true, {}};
            case URLPart::Query:
              return PrintPlan{Escaper::URLQuery, true, {}};
            case URLPart::Unknown:
              why = "cannot print here: the paths before it leave different parts of the URL";
              return std::nullopt;
          }
      }
      break;
    case HtmlState::Script:
      return PlanJs(c, false, why);
    case HtmlState::Style:
      return PlanCss(c, false, why);
    case HtmlState::TagOpen:
    case HtmlState::TagName:
      why = "cannot print a tag name";
      return std::nullopt;
    case HtmlState::Tag:
    case HtmlState::AttrName:
    case HtmlState::AttrNameOpen:
    case HtmlState::AfterName:
      why = "cannot print inside a tag, outside a quoted attribute value";
      return std::nullopt;
    case HtmlState::BeforeValue:
    case HtmlState::Unquoted:
      why = "cannot print into an unquoted attribute value";
      return std::nullopt;
    case HtmlState::Comment:
      why = "cannot print inside an HTML comment";
      return std::nullopt;
    case HtmlState::Decl:
      why = "cannot print inside a markup declaration";
      return std::nullopt;
  }
  why = "cannot print here";
  return std::nullopt;
}

void AfterPrint(HtmlContext& c) {
  bool js = c.state == HtmlState::Script || (c.state == HtmlState::AttrValue && c.attr == AttrKind::JS);
  if (js && c.js == JsState::Expr) {
    c.slash = JsSlash::Div;
    c.line_start = JsLineStart::No;
  }
  // The URL stays at its start: what follows may still be the scheme.
  if (c.state == HtmlState::AttrValue && c.attr == AttrKind::URL && c.url == URLPart::Start) {
    c.scheme_printed = true;
    c.pending.clear();
  }
}

std::optional<HtmlContext> Join(const HtmlContext& a, const HtmlContext& b) {
  if (a == b) return a;
  if (BetweenAttrs(a.state) && BetweenAttrs(b.state) && a.element == b.element && a.end_tag == b.end_tag) {
    // "<input {{ if .x }}checked{{ end }}>": both paths go on between
    // attributes, though one may still be inside a name.
    HtmlContext c = a;
    c.state = InAttrName(a.state) || InAttrName(b.state) ? HtmlState::AttrNameOpen : HtmlState::Tag;
    c.pending.clear();
    return c;
  }
  HtmlContext x = a, y = b;
  if (x.slash != y.slash) x.slash = y.slash = JsSlash::Unknown;
  if (x.line_start != y.line_start) x.line_start = y.line_start = JsLineStart::Unknown;
  if (x.scheme_printed != y.scheme_printed) {
    // After a print the scheme check refuses any scheme, whatever the text before.
    x.scheme_printed = y.scheme_printed = true;
    x.pending.clear();
    y.pending.clear();
  }
  if (x.url != y.url || x.pending != y.pending) {
    x.url = y.url = URLPart::Unknown;
    x.pending.clear();
    y.pending.clear();
  }
  if (x == y) return x;
  return std::nullopt;
}

std::string Describe(const HtmlContext& c) {
  switch (c.state) {
    case HtmlState::Text:
      return "element text";
    case HtmlState::Rcdata:
      // Appended: GCC 12 at -O3 takes "<" + a string for an overlapping copy
      // (a false -Wrestrict).
      return std::string("<").append(ElementName(c.element)).append("> text");
    case HtmlState::TagOpen:
    case HtmlState::TagName:
      return "a tag name";
    case HtmlState::Tag:
    case HtmlState::AfterName:
      return "a tag";
    case HtmlState::AttrName:
    case HtmlState::AttrNameOpen:
      return "an attribute name";
    case HtmlState::BeforeValue:
    case HtmlState::Unquoted:
      return "an unquoted attribute value";
    case HtmlState::AttrValue:
      switch (c.attr) {
        case AttrKind::Normal:
          return "an attribute value";
        case AttrKind::URL:
          return "a URL attribute value";
        case AttrKind::JS:
          return "an event handler attribute";
        case AttrKind::CSS:
          return "a style attribute";
        case AttrKind::Document:
          return "a srcdoc attribute";
      }
      break;
    case HtmlState::Comment:
      return "an HTML comment";
    case HtmlState::Decl:
      return "a markup declaration";
    case HtmlState::Script:
      return c.js == JsState::Expr ? "a script" : "a script's string, comment or regular expression";
    case HtmlState::Style:
      return c.css == CssState::Expr ? "a style sheet" : "a style sheet's string or comment";
  }
  return "an unknown context";
}

}  // namespace view

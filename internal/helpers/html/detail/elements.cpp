#include "internal/helpers/html/detail/elements.h"

#include <algorithm>
#include <initializer_list>

namespace helpers::html::detail {

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsVoid(std::string_view name) {
  return OneOf(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
                      "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

bool HasOptionalEnd(std::string_view name) {
  return OneOf(name, {"p", "li", "dt", "dd", "option", "optgroup", "rb", "rt", "rtc", "rp", "tr", "td", "th", "thead",
                      "tbody", "tfoot", "colgroup", "caption"});
}

bool IsFormatting(std::string_view name) {
  return OneOf(name,
               {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
}

bool IsSpecial(std::string_view name, Space space) {
  if (space == Space::kMathMl) return IsIntegrationPoint(name, space) || name == "annotation-xml";
  if (space == Space::kSvg) return IsIntegrationPoint(name, space);
  return IsHeading(name) ||
         OneOf(name, {"address", "applet",   "area",     "article",  "aside",   "base",       "basefont", "bgsound",
                      "blockquote", "body",  "br",       "button",   "caption", "center",     "col",      "colgroup",
                      "dd",      "details",  "dir",      "div",      "dl",      "dt",         "embed",    "fieldset",
                      "figcaption", "figure", "footer",  "form",     "frame",   "frameset",   "head",     "header",
                      "hgroup",  "hr",       "html",     "iframe",   "img",     "input",      "keygen",   "li",
                      "link",    "listing",  "main",     "marquee",  "menu",    "meta",       "nav",      "noembed",
                      "noframes", "noscript", "object",  "ol",       "p",       "param",      "plaintext", "pre",
                      "script",  "search",   "section",  "select",   "source",  "style",      "summary",  "table",
                      "tbody",   "td",       "template", "textarea", "tfoot",   "th",         "thead",    "title",
                      "tr",      "track",    "ul",       "wbr",      "xmp"});
}

bool ClosesParagraph(std::string_view name) {
  return IsHeading(name) ||
         OneOf(name, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
                      "fieldset", "figcaption", "figure", "footer", "form", "header", "hgroup", "hr", "main", "menu",
                      "nav", "ol", "p", "plaintext", "pre", "listing", "search", "section", "summary", "table", "ul",
                      "xmp", "li", "dd", "dt"});
}

bool LeavesForeignContent(std::string_view name) {
  return IsHeading(name) ||
         OneOf(name, {"b", "big", "blockquote", "body", "br", "center", "code", "dd", "div", "dl", "dt", "em", "embed",
                      "head", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre", "ruby", "s",
                      "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u", "ul", "var"});
}

bool IsTablePart(std::string_view name) {
  return OneOf(name, {"caption", "col", "colgroup", "tbody", "td", "tfoot", "th", "thead", "tr"});
}

bool IsHeading(std::string_view name) { return OneOf(name, {"h1", "h2", "h3", "h4", "h5", "h6"}); }

bool IsTableSection(std::string_view name) { return OneOf(name, {"tbody", "thead", "tfoot"}); }

bool IgnoredInTable(std::string_view name) {
  return OneOf(name, {"body", "caption", "col", "colgroup", "html", "tbody", "td", "tfoot", "th", "thead", "tr"});
}

bool HasScopedEndTag(std::string_view name) {
  return OneOf(name, {"address", "article", "aside", "blockquote", "button", "center", "details", "dialog", "dir",
                      "div", "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "listing", "main",
                      "menu", "nav", "ol", "pre", "search", "section", "select", "summary", "ul"});
}

bool IsIgnoredInBody(std::string_view name) { return OneOf(name, {"html", "head", "body", "frameset", "frame"}); }

bool IsScopeBoundary(std::string_view name, Space space) {
  if (space != Space::kHtml) return IsSpecial(name, space);
  // <select> too, as browsers that let a select hold any markup read it.
  return OneOf(name, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template", "select"});
}

bool PushesMarker(std::string_view name) {
  return OneOf(name, {"applet", "marquee", "object", "template", "td", "th", "caption"});
}

bool IsIntegrationPoint(std::string_view name, Space space) {
  if (space == Space::kSvg) return OneOf(name, {"foreignobject", "desc", "title"});
  if (space == Space::kMathMl) return OneOf(name, {"mi", "mo", "mn", "ms", "mtext"});
  return false;
}

}  // namespace helpers::html::detail

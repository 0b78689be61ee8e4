#pragma once

// Escapers for each place a template prints into; each appends to `out`.
// The JavaScript and CSS string escapers emit no quote, '<', '>' or '&', so
// their output is also safe inside a quoted HTML attribute.

#include <string>
#include <string_view>

namespace view::escape {

// What unsafe URLs and CSS values are replaced with: harmless and easy to
// spot in a page.
inline constexpr std::string_view kUnsafeURL = "#ZgotmplZ";
inline constexpr std::string_view kUnsafeCSS = "ZgotmplZ";

// & < > " ' as entities (element text, RCDATA, attribute values).
void Html(std::string& out, std::string_view s);

// True when `prefix` + `value` names no scheme or an allowed one
// (http, https, mailto).
bool URLSchemeAllowed(std::string_view prefix, std::string_view value);
// True when `value` has no ':' before its first '/', '?' or '#': it cannot
// finish a scheme that an earlier print began.
bool URLHasNoScheme(std::string_view value);
// Percent-encodes what may not appear in a URL, keeping its structure; the
// result is safe inside a quoted attribute (URLs are only printed there).
void URLNormalize(std::string& out, std::string_view s);
// Percent-encodes all but unreserved characters (query and fragment parts).
void URLQuery(std::string& out, std::string_view s);

// The body of a JavaScript string literal (no quotes around it), safe in
// both string kinds and unable to close a <script> element.
void JSString(std::string& out, std::string_view s);

// True when `s` is made only of characters that cannot leave a CSS value:
// letters, digits, space, and # % + , - . _
bool CSSSafeToken(std::string_view s);
// The body of a CSS string literal (no quotes around it).
void CSSString(std::string& out, std::string_view s);

}  // namespace view::escape

#include "lib/search/html_to_text.h"

#include <algorithm>
#include <array>

#include "lib/search/detail/code_points.h"
#include "lib/strings/utf8.h"

namespace search {
namespace {

struct NamedReference {
  std::string_view name;
  char32_t value;
};
constexpr NamedReference kNamedReferences[] = {
    {"amp", '&'},        {"lt", '<'},         {"gt", '>'},         {"quot", '"'},       {"apos", '\''},
    {"nbsp", 0xA0},      {"shy", 0xAD},       {"mdash", 0x2014},   {"ndash", 0x2013},   {"minus", 0x2212},
    {"hellip", 0x2026},  {"laquo", 0xAB},     {"raquo", 0xBB},     {"ldquo", 0x201C},   {"rdquo", 0x201D},
    {"bdquo", 0x201E},   {"lsquo", 0x2018},   {"rsquo", 0x2019},   {"copy", 0xA9},      {"reg", 0xAE},
    {"trade", 0x2122},   {"times", 0xD7},     {"deg", 0xB0},       {"middot", 0xB7},    {"bull", 0x2022},
    {"rarr", 0x2192},    {"larr", 0x2190},    {"le", 0x2264},      {"ge", 0x2265},      {"ne", 0x2260},
};

// Elements inside which a word may continue: <b>Go</b>lang is one word.
// Every other tag ends a line.
constexpr std::string_view kInlineElements[] = {
    "a",    "abbr", "b",    "bdi",  "bdo", "cite",  "code",  "data",  "del", "dfn",
    "em",   "font", "i",    "ins",  "kbd", "mark",  "q",     "s",     "samp", "small",
    "span", "strike", "strong", "sub", "sup", "time", "tt",  "u",     "var", "wbr",
};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

int HexValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  c = Lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decodes the character reference at html[at] == '&' into out; returns the
// bytes it takes, or 0 when there is none.
std::size_t DecodeReference(std::string_view html, std::size_t at, std::string& out) {
  std::size_t i = at + 1;
  if (i < html.size() && html[i] == '#') {
    ++i;
    const bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
    if (hex) ++i;
    const std::size_t digits_at = i;
    char32_t value = 0;
    for (; i < html.size(); ++i) {
      int digit = hex ? HexValue(html[i]) : IsAsciiDigit(html[i]) ? html[i] - '0' : -1;
      if (digit < 0) break;
      value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
    }
    if (i == digits_at) return 0;
    if (i < html.size() && html[i] == ';') ++i;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
    strings::AppendUtf8(out, value);
    return i - at;
  }
  std::size_t end = i;
  while (end < html.size() && end - i < 8 && (IsAsciiLetter(html[end]) || IsAsciiDigit(html[end]))) ++end;
  if (end >= html.size() || html[end] != ';') return 0;
  const std::string_view name = html.substr(i, end - i);
  for (const NamedReference& reference : kNamedReferences) {
    if (reference.name == name) {
      strings::AppendUtf8(out, reference.value);
      return end + 1 - at;
    }
  }
  return 0;
}

// The position just after the '>' that ends a tag whose name ends at `at`
// (quoted attribute values may hold '>'), or the end of the input.
std::size_t EndOfTag(std::string_view html, std::size_t at) {
  char quote = 0, last = 0;
  for (std::size_t i = at; i < html.size(); ++i) {
    const char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '>') return i + 1;
    if ((c == '"' || c == '\'') && last == '=') quote = c;
    if (!IsHtmlSpace(c)) last = c;
  }
  return html.size();
}

// Where the end tag </name ...> of a raw-text element starts at or after
// `at`, in any letter case, or npos.
std::size_t FindEndTag(std::string_view html, std::size_t at, std::string_view name) {
  for (std::size_t i = html.find("</", at); i != std::string_view::npos; i = html.find("</", i + 2)) {
    const std::size_t after = i + 2 + name.size();
    if (after > html.size()) return std::string_view::npos;
    const bool same = std::ranges::equal(html.substr(i + 2, name.size()), name, {}, Lower);
    if (same && (after == html.size() || IsHtmlSpace(html[after]) || html[after] == '/' || html[after] == '>')) {
      return i;
    }
  }
  return std::string_view::npos;
}

void AppendLineBreak(std::string& out) {
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
}

bool IsHeading(std::string_view name) { return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'; }

// A heading ends its sentence, so that a snippet running from the heading
// into the paragraph after it reads as two: "Каналы. Небуферизованный…".
// `from`: where the heading's text starts in `out`.
void EndHeading(std::string& out, std::size_t from) {
  const std::size_t last = out.find_last_not_of(" \t\n\r\f");
  if (last == std::string::npos || last < from) return;
  const std::string_view text(out.data(), last + 1);
  if (text.ends_with("…") || std::string_view(".!?:;").find(text.back()) != std::string_view::npos) return;
  const std::string after = out.substr(last + 1);  // white space only
  out.resize(last + 1);
  out += '.';
  out += after;
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  std::string name;
  std::size_t heading_from = 0;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '&') {
      const std::size_t taken = DecodeReference(html, i, out);
      if (taken == 0) out.push_back('&');
      i += std::max<std::size_t>(taken, 1);
      continue;
    }
    if (html[i] != '<') {
      const std::size_t next = std::min(html.find_first_of("<&", i), html.size());
      out.append(html.substr(i, next - i));
      i = next;
      continue;
    }
    if (html.substr(i).starts_with("<!--")) {
      const std::size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const char next = i + 1 < html.size() ? html[i + 1] : '\0';
    if (next == '!' || next == '?') {  // a declaration or processing instruction
      const std::size_t end = html.find('>', i);
      i = end == std::string_view::npos ? html.size() : end + 1;
      continue;
    }
    const bool closing = next == '/';
    std::size_t name_end = i + 1 + (closing ? 1 : 0);
    if (name_end >= html.size() || !IsAsciiLetter(html[name_end])) {  // a '<' that starts no tag
      out.push_back('<');
      ++i;
      continue;
    }
    name.clear();
    for (; name_end < html.size() && (IsAsciiLetter(html[name_end]) || IsAsciiDigit(html[name_end])); ++name_end) {
      name.push_back(Lower(html[name_end]));
    }
    i = EndOfTag(html, name_end);
    if (!closing && (name == "script" || name == "style")) {
      const std::size_t end_tag = FindEndTag(html, i, name);
      i = end_tag == std::string_view::npos ? html.size() : EndOfTag(html, end_tag + 2 + name.size());
      AppendLineBreak(out);
      continue;
    }
    const bool heading = IsHeading(name);
    if (closing && heading) EndHeading(out, heading_from);
    if (std::ranges::find(kInlineElements, std::string_view(name)) == std::end(kInlineElements)) AppendLineBreak(out);
    if (!closing && heading) heading_from = out.size();
  }
  return out;
}

}  // namespace search

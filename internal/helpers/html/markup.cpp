#include "internal/helpers/html/markup.h"

#include "lib/strings/ascii.h"

namespace helpers::html {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A browser reads a carriage return as a line feed, so it is a blank too.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::size_t FindIgnoreCase(std::string_view s, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= s.size(); ++i) {
    if (strings::StartsWithIgnoreCase(s.substr(i), needle)) return i;
  }
  return kCutOff;
}

// Whether "</name" at `at` is followed by what ends a tag name.
bool EndTagNamed(std::string_view html, std::size_t at, std::string_view name) {
  if (!html.substr(at).starts_with("</") || !strings::StartsWithIgnoreCase(html.substr(at + 2), name)) return false;
  const std::size_t after = at + 2 + name.size();
  return after < html.size() && (IsBlank(html[after]) || html[after] == '/' || html[after] == '>');
}

// The attributes and the '>' of a tag whose name ends at `pos`, read as the
// tokenizer's attribute states read them.
void ReadAttributes(std::string_view s, std::size_t pos, Markup& tag) {
  auto add = [&tag](std::string_view name, std::string_view value) {
    if (tag.Find(name) == nullptr) tag.attributes.push_back({name, value});
  };
  while (pos < s.size()) {
    const char c = s[pos];
    if (IsBlank(c)) {
      ++pos;
      continue;
    }
    if (c == '>') {
      tag.end = pos + 1;
      return;
    }
    if (c == '/') {
      if (pos + 1 < s.size() && s[pos + 1] == '>') {
        tag.self_closing = true;
        tag.end = pos + 2;
        return;
      }
      ++pos;
      continue;
    }
    // An attribute name; a leading '=' belongs to it.
    const std::size_t name_begin = pos++;
    while (pos < s.size() && !IsBlank(s[pos]) && s[pos] != '/' && s[pos] != '>' && s[pos] != '=') ++pos;
    const std::string_view name = s.substr(name_begin, pos - name_begin);
    std::size_t after_name = pos;
    while (after_name < s.size() && IsBlank(s[after_name])) ++after_name;
    if (after_name >= s.size() || s[after_name] != '=') {
      add(name, {});
      pos = after_name;
      continue;
    }
    pos = after_name + 1;
    while (pos < s.size() && IsBlank(s[pos])) ++pos;
    if (pos >= s.size()) return;
    if (s[pos] == '"' || s[pos] == '\'') {
      const std::size_t close = s.find(s[pos], pos + 1);
      if (close == std::string_view::npos) return;
      add(name, s.substr(pos + 1, close - pos - 1));
      pos = close + 1;
    } else if (s[pos] == '>') {
      add(name, {});
    } else {
      const std::size_t value_begin = pos;
      while (pos < s.size() && !IsBlank(s[pos]) && s[pos] != '>') ++pos;
      add(name, s.substr(value_begin, pos - value_begin));
    }
  }
}

Markup ReadTag(std::string_view html, std::size_t lt, bool is_end) {
  Markup tag;
  tag.kind = is_end ? MarkupKind::kEndTag : MarkupKind::kStartTag;
  tag.begin = lt;
  std::size_t pos = lt + (is_end ? 2 : 1);
  const std::size_t name_begin = pos;
  while (pos < html.size() && !IsBlank(html[pos]) && html[pos] != '/' && html[pos] != '>') ++pos;
  tag.name = strings::AsciiLower(html.substr(name_begin, pos - name_begin));
  ReadAttributes(html, pos, tag);
  return tag;
}

// The end of a comment whose "<!--" stands at `lt`.
std::size_t CommentEnd(std::string_view html, std::size_t lt) {
  const std::size_t body = lt + 4;
  if (html.substr(body).starts_with(">")) return body + 1;    // <!-->
  if (html.substr(body).starts_with("->")) return body + 2;   // <!--->
  const std::size_t dashes = html.find("-->", body);
  const std::size_t bang = html.find("--!>", body);
  if (dashes == std::string_view::npos && bang == std::string_view::npos) return kCutOff;
  if (bang < dashes) return bang + 4;
  return dashes + 3;
}

std::size_t PastFirst(std::string_view html, std::string_view what, std::size_t from) {
  const std::size_t at = html.find(what, from);
  return at == std::string_view::npos ? kCutOff : at + what.size();
}

// The script data states of the tokenizer, which a "<!--" inside a script
// enters and a "<script" inside that comment deepens.
RawTextEnd ScriptEnd(std::string_view html, std::size_t from) {
  enum class State { kData, kEscaped, kDoubleEscaped } state = State::kData;
  constexpr std::string_view kScript = "script";
  std::size_t pos = from;
  while (pos < html.size()) {
    const std::string_view rest = html.substr(pos);
    if (state != State::kDoubleEscaped && EndTagNamed(html, pos, kScript)) return {pos, false};
    if (state == State::kData && rest.starts_with("<!--")) {
      state = State::kEscaped;
      pos += 4;
      continue;
    }
    // Two dashes and '>' leave the comment, the dashes of "<!--" included.
    if (state != State::kData && rest.starts_with('>') && html.substr(pos - 2, 2) == "--") {
      state = State::kData;
      ++pos;
      continue;
    }
    const std::size_t after_word = 1 + kScript.size();
    const bool script_word = rest.size() > after_word && strings::StartsWithIgnoreCase(rest.substr(1), kScript) &&
                             (IsBlank(rest[after_word]) || rest[after_word] == '/' || rest[after_word] == '>');
    if (state == State::kEscaped && rest.starts_with('<') && script_word) {
      state = State::kDoubleEscaped;
      pos += 1 + kScript.size();
      continue;
    }
    if (state == State::kDoubleEscaped && EndTagNamed(html, pos, kScript)) {
      state = State::kEscaped;
      pos += 2 + kScript.size();
      continue;
    }
    ++pos;
  }
  return {kCutOff, state == State::kDoubleEscaped};
}

}  // namespace

bool StartsMarkup(std::string_view rest) {
  if (rest.size() < 2 || rest[0] != '<') return false;
  const char next = rest[1];
  if (next == '/') return rest.size() > 2;  // "</" at the very end is text
  return IsAsciiLetter(next) || next == '!' || next == '?';
}

std::size_t FindMarkup(std::string_view html, std::size_t from) {
  for (std::size_t lt = html.find('<', from); lt != std::string_view::npos; lt = html.find('<', lt + 1)) {
    if (StartsMarkup(html.substr(lt))) return lt;
  }
  return std::string_view::npos;
}

const Attribute* Markup::Find(std::string_view attribute) const {
  for (const Attribute& a : attributes) {
    if (strings::EqualsIgnoreCase(a.name, attribute)) return &a;
  }
  return nullptr;
}

Markup ReadMarkup(std::string_view html, std::size_t lt, bool foreign) {
  const std::string_view rest = html.substr(lt);
  if (IsAsciiLetter(rest[1])) return ReadTag(html, lt, false);
  Markup markup;
  markup.begin = lt;
  if (rest[1] == '/') {
    if (rest.size() > 2 && IsAsciiLetter(rest[2])) return ReadTag(html, lt, true);
    if (rest.substr(2).starts_with('>')) {
      markup.kind = MarkupKind::kNothing;
      markup.end = lt + 3;
      return markup;
    }
    markup.kind = MarkupKind::kBogusComment;
    markup.end = PastFirst(html, ">", lt + 2);
    return markup;
  }
  if (rest.starts_with("<!--")) {
    markup.kind = MarkupKind::kComment;
    markup.end = CommentEnd(html, lt);
    return markup;
  }
  if (foreign && rest.starts_with("<![CDATA[")) {
    markup.kind = MarkupKind::kCData;
    markup.end = PastFirst(html, "]]>", lt + 9);
    return markup;
  }
  markup.kind = MarkupKind::kBogusComment;
  markup.end = PastFirst(html, ">", lt + 2);
  return markup;
}

bool HoldsRawText(std::string_view name) {
  // <noscript> too: the browsers that run scripts read it as raw text.
  for (std::string_view raw :
       {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"}) {
    if (name == raw) return true;
  }
  return false;
}

RawTextEnd FindRawTextEnd(std::string_view html, std::size_t from, std::string_view name) {
  if (name == "script") return ScriptEnd(html, from);
  for (std::size_t at = FindIgnoreCase(html, "</" + std::string(name), from); at != kCutOff;
       at = FindIgnoreCase(html, "</" + std::string(name), at + 2)) {
    if (EndTagNamed(html, at, name)) return {at, false};
  }
  return {};
}

}  // namespace helpers::html

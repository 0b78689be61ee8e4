#include "lib/view/escape.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace view::escape {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";       // percent-encoding
constexpr char kHexLower[] = "0123456789abcdef";  // JavaScript and CSS escapes

constexpr bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view HtmlEntity(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&#34;";
    case '\'':
      return "&#39;";
    case '\0':
      return "\xEF\xBF\xBD";  // U+FFFD
    default:
      return {};
  }
}

void AppendPercent(std::string& out, unsigned char c) {
  char b[3] = {'%', kHex[c >> 4], kHex[c & 15]};
  out.append(b, 3);
}

constexpr bool URLKeeps(unsigned char c) {
  if (IsAlnum(c)) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '!': case '#': case '$': case '&': case '\'':
    case '(': case ')': case '*': case '+': case ',': case '/': case ':': case ';': case '=':
    case '?': case '@': case '[': case ']': case '%':
      return true;
    default:
      return false;
  }
}

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
    if (x != y) return false;
  }
  return true;
}

}  // namespace

namespace {

constexpr auto kHtmlSpecial = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'&', '<', '>', '"', '\'', '\0'}) t[c] = true;
  return t;
}();

// The first byte at or after `from` that HTML text must escape, or the end.
// Most printed text has none, so it is scanned sixteen bytes at a time.
std::size_t NextHtmlSpecial(std::string_view s, std::size_t from) {
  using Bytes = unsigned char __attribute__((vector_size(16)));
  for (; from + sizeof(Bytes) <= s.size(); from += sizeof(Bytes)) {
    Bytes v;
    std::memcpy(&v, s.data() + from, sizeof v);
    Bytes hit = (v == '&') | (v == '<') | (v == '>') | (v == '"') | (v == '\'') | (v == 0);
    std::uint64_t halves[2];
    std::memcpy(halves, &hit, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
  }
  while (from < s.size() && !kHtmlSpecial[static_cast<unsigned char>(s[from])]) ++from;
  return from;
}

}  // namespace

void Html(std::string& out, std::string_view s) {
  std::size_t run = 0;
  for (std::size_t i = NextHtmlSpecial(s, 0); i < s.size(); i = NextHtmlSpecial(s, i + 1)) {
    out.append(s.data() + run, i - run).append(HtmlEntity(s[i]));
    run = i + 1;
  }
  out.append(s.data() + run, s.size() - run);
}

bool URLSchemeAllowed(std::string_view prefix, std::string_view value) {
  // The scheme is what comes before the first ':' unless '/', '?' or '#'
  // comes first; a scheme may be split between the template and the value.
  // Browsers drop the spaces and control characters a URL starts with.
  char scheme[8];
  std::size_t len = 0;
  bool too_long = false;
  bool leading = true;
  for (std::string_view part : {prefix, value}) {
    for (char c : part) {
      if (leading && static_cast<unsigned char>(c) <= 0x20) continue;
      leading = false;
      if (c == '/' || c == '?' || c == '#') return true;
      if (c == ':') {
        if (too_long) return false;
        std::string_view name(scheme, len);
        return EqualFold(name, "http") || EqualFold(name, "https") || EqualFold(name, "mailto");
      }
      if (len < sizeof scheme) {
        scheme[len++] = c;
      } else {
        too_long = true;
      }
    }
  }
  return true;
}

bool URLHasNoScheme(std::string_view value) {
  for (char c : value) {
    if (c == '/' || c == '?' || c == '#') return true;
    if (c == ':') return false;
  }
  return true;
}

void URLNormalize(std::string& out, std::string_view s) {
  // Bytes kept as they are, by table; runs of them are copied whole.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = URLKeeps(static_cast<unsigned char>(c)) && c != '&' && c != '\'';
    return t;
  }();
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (kPlain[c]) continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    if (c == '&') {
      out.append("&amp;");
    } else if (c == '\'') {
      out.append("&#39;");
    } else {
      AppendPercent(out, c);
    }
  }
  out.append(s.data() + run, s.size() - run);
}

void URLQuery(std::string& out, std::string_view s) {
  for (unsigned char c : s) {
    if (IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      AppendPercent(out, c);
    }
  }
}

void JSString(std::string& out, std::string_view s) {
  std::array<char, 6> u = {'\\', 'u', '0', '0', '0', '0'};
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = s[i];
    std::string_view r;
    switch (c) {
      case '\\': r = "\\\\"; break;
      case '\n': r = "\\n"; break;
      case '\r': r = "\\r"; break;
      case '\t': r = "\\t"; break;
      case '"': case '\'': case '`': case '<': case '>': case '&':
        u[4] = kHexLower[c >> 4];
        u[5] = kHexLower[c & 15];
        r = std::string_view(u.data(), u.size());
        break;
      case 0xE2:
        // U+2028 and U+2029 end a line in JavaScript source.
        if (i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
          out.append(s.data() + run, i - run);
          out.append(static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
          i += 2;
          run = i + 1;
        }
        continue;
      default:
        if (c < 0x20 || c == 0x7F) {
          u[4] = kHexLower[c >> 4];
          u[5] = kHexLower[c & 15];
          r = std::string_view(u.data(), u.size());
        }
    }
    if (r.empty()) continue;
    out.append(s.data() + run, i - run);
    out.append(r);
    run = i + 1;
  }
  out.append(s.data() + run, s.size() - run);
}

bool CSSSafeToken(std::string_view s) {
  for (unsigned char c : s) {
    if (IsAlnum(c) || c >= 0x80) continue;
    switch (c) {
      case ' ': case '#': case '%': case '+': case ',': case '-': case '.': case '_':
        continue;
      default:
        return false;
    }
  }
  return true;
}

void CSSString(std::string& out, std::string_view s) {
  // Hex escapes end with a space so a following hex digit is not taken in.
  for (unsigned char c : s) {
    if (IsAlnum(c) || c >= 0x80 || c == ' ' || c == ',' || c == '.' || c == '-' || c == '_' || c == '#' ||
        c == '%' || c == '+' || c == '!' || c == '?' || c == ':' || c == '(' || c == ')') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    out.push_back('\\');
    if (c >= 16) out.push_back(kHexLower[c >> 4]);
    out.push_back(kHexLower[c & 15]);
    out.push_back(' ');
  }
}

}  // namespace view::escape

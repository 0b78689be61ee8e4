#include "lib/view/escape.h"

#include <array>
#include <cstdint>

namespace view::escape {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";       // percent-encoding
constexpr char kHexLower[] = "0123456789abcdef";  // JavaScript and CSS escapes

bool IsAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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

// Appends `s`, replacing each character for which `repl` gives a non-empty
// text; unchanged runs are copied in one piece.
template <class Repl>
void Replace(std::string& out, std::string_view s, Repl repl) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::string_view r = repl(s, i);
    if (r.empty()) continue;
    out.append(s.data() + run, i - run);
    out.append(r);
    run = i + 1;
  }
  out.append(s.data() + run, s.size() - run);
}

void AppendPercent(std::string& out, unsigned char c) {
  char b[3] = {'%', kHex[c >> 4], kHex[c & 15]};
  out.append(b, 3);
}

bool URLKeeps(unsigned char c) {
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

void Html(std::string& out, std::string_view s) {
  Replace(out, s, [](std::string_view t, std::size_t i) { return HtmlEntity(t[i]); });
}

bool URLSchemeAllowed(std::string_view prefix, std::string_view value) {
  // The scheme is what comes before the first ':' unless '/', '?' or '#'
  // comes first; a scheme may be split between the template and the value.
  char scheme[8];
  std::size_t len = 0;
  bool too_long = false;
  for (std::string_view part : {prefix, value}) {
    for (char c : part) {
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

void URLNormalize(std::string& out, std::string_view s) {
  for (unsigned char c : s) {
    if (!URLKeeps(c)) {
      AppendPercent(out, c);
    } else if (c == '&') {
      out.append("&amp;");
    } else if (c == '\'') {
      out.append("&#39;");
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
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

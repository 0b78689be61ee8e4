#include "internal/helpers/address/address.h"

#include <array>

namespace helpers {
namespace {

constexpr bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAlnum(unsigned char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }

// Characters RFC 3986 allows in a URL, "%" of escapes included.
constexpr std::array<bool, 256> kURLChars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = IsAlnum(static_cast<unsigned char>(c));
  for (unsigned char c : std::string_view("-._~!$&'()*+,;=:@/?#[]%")) t[c] = true;
  return t;
}();

// The same within one path segment: no "/", "?", "#", "[" or "]".
constexpr std::array<bool, 256> kSegmentChars = [] {
  std::array<bool, 256> t = kURLChars;
  for (unsigned char c : std::string_view("/?#[]")) t[c] = false;
  return t;
}();

void AppendEncoded(std::string& out, std::string_view text, const std::array<bool, 256>& keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (keep[c]) {
      out += ch;
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
}

// True when `ref` begins with a scheme: a letter, then letters, digits,
// "+", "-" or ".", then ":".
bool HasScheme(std::string_view ref) {
  if (ref.empty() || !IsAlpha(static_cast<unsigned char>(ref[0]))) return false;
  for (char ch : ref.substr(1)) {
    if (ch == ':') return true;
    if (!IsAlnum(static_cast<unsigned char>(ch)) && ch != '+' && ch != '-' && ch != '.') return false;
  }
  return false;
}

std::string Under(std::string_view site, std::string_view section, std::string_view url) {
  std::string out(site);
  out += section;
  AppendEncoded(out, url, kSegmentChars);
  return out;
}

}  // namespace

std::string PathSegment(std::string_view name) {
  std::string out;
  AppendEncoded(out, name, kSegmentChars);
  return out;
}

std::string MainPageAddress(std::string_view site) { return std::string(site) + "/"; }

std::string ArticleAddress(std::string_view site, std::string_view url) { return Under(site, "/article/", url); }

std::string TagAddress(std::string_view site, std::string_view url) { return Under(site, "/tag/", url); }

std::string TagFeedAddress(std::string_view site, std::string_view url) { return TagAddress(site, url) + "/feed.xml"; }

std::string AbsoluteAddress(std::string_view site, std::string_view ref) {
  std::string out;
  if (ref.empty()) return out;
  if (HasScheme(ref)) {
    // kept as it is
  } else if (ref.starts_with("//")) {
    out = site.substr(0, site.find(':') + 1);
  } else {
    out = site;
    if (!ref.starts_with('/')) out += '/';
  }
  AppendEncoded(out, ref, kURLChars);
  return out;
}

}  // namespace helpers

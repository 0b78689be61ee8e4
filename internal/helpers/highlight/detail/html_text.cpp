#include "internal/helpers/highlight/detail/html_text.h"

#include <charconv>
#include <cstdint>

namespace helpers::highlight {
namespace {

struct NamedEntity {
  std::string_view name;
  std::string_view text;
};

constexpr NamedEntity kNamedEntities[] = {
    {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"},
};

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsCharacter(std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF) return false;
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if (cp >= 0x80 && cp <= 0x9F) return false;
  return true;
}

// `ref` is what stands between '&' and ';'.
bool AppendReference(std::string& out, std::string_view ref) {
  if (ref.starts_with('#')) {
    std::string_view digits = ref.substr(1);
    int base = 10;
    if (digits.starts_with('x') || digits.starts_with('X')) {
      digits.remove_prefix(1);
      base = 16;
    }
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t cp = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, base);
    if (ec != std::errc{} || end != digits.data() + digits.size() || !IsCharacter(cp)) return false;
    AppendUtf8(out, cp);
    return true;
  }
  for (const auto& entity : kNamedEntities) {
    if (entity.name == ref) {
      out += entity.text;
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> DecodeHtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t amp = text.find('&', pos);
    if (amp == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, amp - pos));
    std::size_t ref_end = amp + 1;
    if (ref_end < text.size() && text[ref_end] == '#') ++ref_end;
    while (ref_end < text.size() && IsAlnum(text[ref_end])) ++ref_end;
    if (ref_end == amp + 1) {
      out += '&';
      pos = amp + 1;
      continue;
    }
    if (ref_end >= text.size() || text[ref_end] != ';') return std::nullopt;
    if (!AppendReference(out, text.substr(amp + 1, ref_end - amp - 1))) return std::nullopt;
    pos = ref_end + 1;
  }
  return out;
}

}  // namespace helpers::highlight

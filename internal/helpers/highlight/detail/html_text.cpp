#include "internal/helpers/highlight/detail/html_text.h"

#include <charconv>
#include <cstdint>

#include "lib/strings/utf8.h"

namespace helpers::highlight {
namespace {

struct NamedEntity {
  std::string_view name;
  std::string_view text;
};

constexpr NamedEntity kNamedEntities[] = {
    {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"},
};

// The entities a browser reads without their ';', as pages written before
// HTML 4 did: "&copy2023" is "©2023" to it. A name that begins with none of
// them, such as "&b" in "a&&b", is text.
constexpr std::string_view kEntitiesWithoutSemicolon[] = {
    "AElig",  "AMP",    "Aacute", "Acirc",  "Agrave", "Aring",  "Atilde", "Auml",   "COPY",   "Ccedil", "ETH",
    "Eacute", "Ecirc",  "Egrave", "Euml",   "GT",     "Iacute", "Icirc",  "Igrave", "Iuml",   "LT",     "Ntilde",
    "Oacute", "Ocirc",  "Ograve", "Oslash", "Otilde", "Ouml",   "QUOT",   "REG",    "THORN",  "Uacute", "Ucirc",
    "Ugrave", "Uuml",   "Yacute", "aacute", "acirc",  "acute",  "aelig",  "agrave", "amp",    "aring",  "atilde",
    "auml",   "brvbar", "ccedil", "cedil",  "cent",   "copy",   "curren", "deg",    "divide", "eacute", "ecirc",
    "egrave", "eth",    "euml",   "frac12", "frac14", "frac34", "gt",     "iacute", "icirc",  "iexcl",  "igrave",
    "iquest", "iuml",   "laquo",  "lt",     "macr",   "micro",  "middot", "nbsp",   "not",    "ntilde", "oacute",
    "ocirc",  "ograve", "ordf",   "ordm",   "oslash", "otilde", "ouml",   "para",   "plusmn", "pound",  "quot",
    "raquo",  "reg",    "sect",   "shy",    "sup1",   "sup2",   "sup3",   "szlig",  "thorn",  "times",  "uacute",
    "ucirc",  "ugrave", "uml",    "uuml",   "yacute", "yen",    "yuml",
};

bool BeginsWithEntityWithoutSemicolon(std::string_view name) {
  for (std::string_view entity : kEntitiesWithoutSemicolon) {
    if (name.starts_with(entity)) return true;
  }
  return false;
}

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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
    strings::AppendUtf8(out, cp);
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
    if (ref_end >= text.size() || text[ref_end] != ';') {
      const std::string_view name = text.substr(amp + 1, ref_end - amp - 1);
      if (name.starts_with('#') || BeginsWithEntityWithoutSemicolon(name)) return std::nullopt;
      out += '&';
      pos = amp + 1;
      continue;
    }
    if (!AppendReference(out, text.substr(amp + 1, ref_end - amp - 1))) return std::nullopt;
    pos = ref_end + 1;
  }
  return out;
}

}  // namespace helpers::highlight

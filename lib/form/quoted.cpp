#include "lib/form/detail/quoted.h"

#include "lib/strings/utf8.h"

namespace form::detail {
namespace {

constexpr std::size_t kShownBytes = 64;

void AppendHexEscape(std::string& out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out.push_back(kDigits[c >> 4]);
  out.push_back(kDigits[c & 0xF]);
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    if (i >= kShownBytes) {
      out += "...";
      break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      AppendHexEscape(out, c);
      ++i;
    } else if (std::size_t length = strings::DecodeUtf8(text, i).length; length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      AppendHexEscape(out, c);
      ++i;
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace form::detail

#include "internal/services/media/upload_check.h"

#include <cstdint>
#include <optional>

#include "lib/strings/ascii.h"

namespace media {
namespace {

constexpr std::size_t kShownCharacters = 80;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The code point of the UTF-8 sequence at `at` and its length; none for a
// malformed, overlong or surrogate sequence.
std::optional<std::pair<uint32_t, std::size_t>> DecodeAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return std::pair<uint32_t, std::size_t>{lead, 1};
  std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || at + length > text.size()) return std::nullopt;
  uint32_t code = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (next & 0x3F);
  }
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return std::pair<uint32_t, std::size_t>{code, length};
}

// C0 and C1 controls, DEL, and the marks that turn text around (a name
// "gnp.exe" shown as "exe.png").
bool IsHidden(uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0x200E || code == 0x200F || code == 0x061C;
}

std::string Quoted(const form::File& file) { return "«" + ShownName(file.filename) + "»"; }

// SVG says so near its start (after a BOM, an XML declaration, comments or
// a doctype), or by its name or type; any of them picks the message.
bool LooksLikeSvg(const form::File& file) {
  const std::string name = strings::AsciiLower(file.filename);
  if (name.ends_with(".svg") || name.ends_with(".svgz")) return true;
  if (strings::StartsWithIgnoreCase(file.content_type, "image/svg")) return true;
  const std::string head = strings::AsciiLower(std::string_view(file.content).substr(0, 4096));
  std::size_t start = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (start < head.size() && (head[start] == ' ' || head[start] == '\t' || head[start] == '\r' ||
                                 head[start] == '\n')) {
    ++start;
  }
  return head.compare(start, 1, "<") == 0 && head.find("<svg", start) != std::string::npos;
}

}  // namespace

std::string ShownName(std::string_view filename) {
  if (filename.empty()) return "без имени";
  std::string shown;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < filename.size(); ++characters) {
    if (characters == kShownCharacters) return shown + "…";
    std::optional<std::pair<uint32_t, std::size_t>> decoded = DecodeAt(filename, at);
    if (!decoded || IsHidden(decoded->first)) {
      shown += kReplacement;
      at += decoded ? decoded->second : 1;
      continue;
    }
    shown.append(filename.substr(at, decoded->second));
    at += decoded->second;
  }
  return shown;
}

std::variant<picture::Picture, std::string> CheckUpload(const form::File& file) {
  if (file.content.empty()) return Quoted(file) + ": файл пустой.";
  if (std::optional<picture::Picture> found = picture::Inspect(file.content)) return *found;
  if (std::optional<picture::Format> format = picture::Sniff(file.content)) {
    return Quoted(file) + ": файл начинается как " + std::string(picture::Name(*format)) +
           ", но его заголовок повреждён или обрезан.";
  }
  if (LooksLikeSvg(file)) return Quoted(file) + ": SVG не принимается — в нём может быть скрипт.";
  return Quoted(file) + ": это не картинка. Принимаются PNG, JPEG, GIF, WebP и AVIF.";
}

}  // namespace media

#include "internal/services/media/upload_check.h"

#include <cstdint>
#include <optional>

#include "lib/strings/ascii.h"
#include "lib/strings/utf8.h"

namespace media {
namespace {

constexpr std::size_t kShownCharacters = 80;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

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
    const strings::Utf8Char decoded = strings::DecodeUtf8(filename, at);
    if (decoded.length == 0 || IsHidden(decoded.code)) {
      shown += kReplacement;
      at += decoded.length == 0 ? 1 : decoded.length;
      continue;
    }
    shown.append(filename.substr(at, decoded.length));
    at += decoded.length;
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

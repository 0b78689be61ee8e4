#include "internal/services/handler/search/query_text.h"

#include <array>
#include <utility>

#include "lib/strings/utf8.h"

namespace handler {
namespace {

constexpr std::array<std::pair<QueryFault, std::string_view>, 4> kFaultMessages = {{
    {QueryFault::kUnreadable, "Запрос не удалось прочитать: в адресе испорчен %-код. Наберите запрос заново."},
    {QueryFault::kInvalidUtf8, "Запрос не удалось прочитать: он не в кодировке UTF-8. Наберите запрос заново."},
    {QueryFault::kTooLong, "Запрос слишком длинный: не больше 200 символов. Сократите его и повторите поиск."},
    {QueryFault::kControl, "В запросе есть управляющие символы. Уберите их и повторите поиск."},
}};

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsSpace(char32_t c) { return c == ' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A); }

}  // namespace

QueryText ReadQueryText(std::string_view raw) {
  std::string text;
  std::size_t chars = 0;
  bool space_pending = false;
  for (std::size_t at = 0; at < raw.size();) {
    const strings::Utf8Char c = strings::DecodeUtf8(raw, at);
    if (c.length == 0) return {.text = {}, .fault = QueryFault::kInvalidUtf8};
    if (IsControl(c.code)) return {.text = {}, .fault = QueryFault::kControl};
    if (++chars > kMaxQueryChars) return {.text = {}, .fault = QueryFault::kTooLong};
    if (IsSpace(c.code)) {
      space_pending = !text.empty();
    } else {
      if (space_pending) text += ' ';
      space_pending = false;
      text.append(raw.substr(at, c.length));
    }
    at += c.length;
  }
  return {.text = std::move(text), .fault = QueryFault::kNone};
}

std::string_view QueryFaultMessage(QueryFault fault) {
  for (const auto& [known, message] : kFaultMessages) {
    if (known == fault) return message;
  }
  return {};
}

}  // namespace handler

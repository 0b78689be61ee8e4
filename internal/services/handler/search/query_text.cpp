#include "internal/services/handler/search/query_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace handler {
namespace {

constexpr std::array<std::pair<QueryFault, std::string_view>, 4> kFaultMessages = {{
    {QueryFault::kUnreadable, "Запрос не удалось прочитать: в адресе испорчен %-код. Наберите запрос заново."},
    {QueryFault::kInvalidUtf8, "Запрос не удалось прочитать: он не в кодировке UTF-8. Наберите запрос заново."},
    {QueryFault::kTooLong, "Запрос слишком длинный: не больше 200 символов. Сократите его и повторите поиск."},
    {QueryFault::kControl, "В запросе есть управляющие символы. Уберите их и повторите поиск."},
}};

struct CodePoint {
  char32_t value;
  std::size_t length;
};

// The code point at the start of `text`; nothing when it is not well-formed
// UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::optional<CodePoint> DecodeOne(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return CodePoint{lead, 1};
  // Per sequence length: the lead bytes that start one, the bits the lead
  // carries, and the smallest value that needs that many bytes.
  struct Form {
    unsigned char first_lead, last_lead, lead_bits;
    char32_t smallest;
  };
  static constexpr std::array<Form, 3> kForms = {{{0xC2, 0xDF, 0x1F, 0x80}, {0xE0, 0xEF, 0x0F, 0x800},
                                                  {0xF0, 0xF4, 0x07, 0x10000}}};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  for (std::size_t i = 0; i < kForms.size(); ++i) {
    if (lead >= kForms[i].first_lead && lead <= kForms[i].last_lead) {
      length = i + 2;
      value = lead & kForms[i].lead_bits;
      smallest = kForms[i].smallest;
    }
  }
  if (length == 0) return std::nullopt;
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return CodePoint{value, length};
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool IsSpace(char32_t c) { return c == ' ' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A); }

}  // namespace

QueryText ReadQueryText(std::string_view raw) {
  std::string text;
  std::size_t chars = 0;
  bool space_pending = false;
  for (std::size_t at = 0; at < raw.size();) {
    std::optional<CodePoint> c = DecodeOne(raw.substr(at));
    if (!c) return {.text = {}, .fault = QueryFault::kInvalidUtf8};
    if (IsControl(c->value)) return {.text = {}, .fault = QueryFault::kControl};
    if (++chars > kMaxQueryChars) return {.text = {}, .fault = QueryFault::kTooLong};
    if (IsSpace(c->value)) {
      space_pending = !text.empty();
    } else {
      if (space_pending) text += ' ';
      space_pending = false;
      text.append(raw.substr(at, c->length));
    }
    at += c->length;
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

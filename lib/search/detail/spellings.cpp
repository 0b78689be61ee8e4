#include "lib/search/detail/spellings.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace search::detail {
namespace {

// The start of each word as spelt with "э", and with "е" (the same bytes
// but for the letter), all in two-byte letters. Longer starts come before the shorter ones they begin with.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kSpellings = {{
    {"хэш", "хеш"},
    {"кэш", "кеш"},
    {"тэг", "тег"},
    {"бэкэнд", "бекенд"},
    {"бэк", "бек"},
    {"фронтэнд", "фронтенд"},
    {"сэмпл", "семпл"},
    {"рэндер", "рендер"},
    {"имэйл", "имейл"},
    {"мэйл", "мейл"},
    {"дэдлок", "дедлок"},
    {"фрэймворк", "фреймворк"},
    {"лэйаут", "лейаут"},
    {"лэйбл", "лейбл"},
    {"пэйлоад", "пейлоад"},
    {"рэйт", "рейт"},
}};

}  // namespace

void JoinSpellings(char* folded, std::size_t size) {
  const std::string_view word(folded, size);
  // Every start of the table has "э" as its second or third letter, or is
  // "фронтэ": most words are passed over on these bytes alone.
  constexpr std::string_view kE = "э";
  const bool second = size >= 4 && word.substr(2, 2) == kE;
  const bool third = size >= 6 && word.substr(4, 2) == kE;
  if (!second && !third && !word.starts_with("фронтэ")) return;
  for (const auto& [written, joined] : kSpellings) {
    if (word.starts_with(written)) {
      std::memcpy(folded, joined.data(), joined.size());
      return;
    }
  }
}

}  // namespace search::detail

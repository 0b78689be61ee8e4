#include "lib/search/detail/spellings.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace search::detail {
namespace {

// The start of each word as spelt with "э", and with "е" (the same bytes
// but for the letter). Longer starts come before the shorter ones they begin with.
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
  if (size < 6 || word.find("э") == std::string_view::npos) return;
  for (const auto& [written, joined] : kSpellings) {
    if (word.starts_with(written)) {
      std::memcpy(folded, joined.data(), joined.size());
      return;
    }
  }
}

}  // namespace search::detail

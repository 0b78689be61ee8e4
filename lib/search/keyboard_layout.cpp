/*
 * Rereads a query as if the same keys had been pressed under the other layout. A first pass over
 * the code points decides which script the query uses, and with it the direction; a second one
 * replaces each character through a single key table, read from key to letter or from letter to
 * key. Characters without a counterpart pass through as they are, so "go 1" becomes "пщ 1".
 */
#include "lib/search/keyboard_layout.h"

#include <array>
#include <utility>

#include "lib/search/detail/code_points.h"
#include "lib/strings/utf8.h"

namespace search {
namespace {

// QWERTY keys and the Russian letters on them.
constexpr std::array<std::pair<char, char32_t>, 66> kKeys = {{
    {'q', U'й'}, {'w', U'ц'}, {'e', U'у'}, {'r', U'к'}, {'t', U'е'}, {'y', U'н'}, {'u', U'г'}, {'i', U'ш'},
    {'o', U'щ'}, {'p', U'з'}, {'[', U'х'}, {']', U'ъ'}, {'a', U'ф'}, {'s', U'ы'}, {'d', U'в'}, {'f', U'а'},
    {'g', U'п'}, {'h', U'р'}, {'j', U'о'}, {'k', U'л'}, {'l', U'д'}, {';', U'ж'}, {'\'', U'э'}, {'z', U'я'},
    {'x', U'ч'}, {'c', U'с'}, {'v', U'м'}, {'b', U'и'}, {'n', U'т'}, {'m', U'ь'}, {',', U'б'}, {'.', U'ю'},
    {'`', U'ё'}, {'Q', U'Й'}, {'W', U'Ц'}, {'E', U'У'}, {'R', U'К'}, {'T', U'Е'}, {'Y', U'Н'}, {'U', U'Г'},
    {'I', U'Ш'}, {'O', U'Щ'}, {'P', U'З'}, {'{', U'Х'}, {'}', U'Ъ'}, {'A', U'Ф'}, {'S', U'Ы'}, {'D', U'В'},
    {'F', U'А'}, {'G', U'П'}, {'H', U'Р'}, {'J', U'О'}, {'K', U'Л'}, {'L', U'Д'}, {':', U'Ж'}, {'Z', U'Я'},
    {'X', U'Ч'}, {'C', U'С'}, {'V', U'М'}, {'B', U'И'}, {'N', U'Т'}, {'M', U'Ь'}, {'<', U'Б'}, {'>', U'Ю'},
    {'~', U'Ё'}, {'\'', U'Э'},
}};

bool IsLatinLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// "ё" and "Ё" lie outside the contiguous block from "А" to "я".
bool IsRussianLetter(char32_t c) { return (c >= 0x410 && c <= 0x44F) || c == U'ё' || c == U'Ё'; }

}  // namespace

std::optional<std::string> OtherLayout(std::string_view query) {
  bool latin = false, cyrillic = false;
  for (std::size_t at = 0; at < query.size();) {
    const detail::CodePoint cp = detail::DecodeAt(query, at);
    latin = latin || IsLatinLetter(cp.value);
    // Wider than IsRussianLetter: a Ukrainian "і" makes the query Cyrillic, yet has no key here
    // and is copied.
    cyrillic = cyrillic || (cp.value >= 0x400 && cp.value <= 0x52F);
    at += cp.length;
  }
  if (latin == cyrillic) return std::nullopt;
  std::string out;
  // An ASCII key of one byte becomes a Cyrillic letter of two, so the output at most doubles.
  out.reserve(query.size() * 2);
  for (std::size_t at = 0; at < query.size();) {
    const detail::CodePoint cp = detail::DecodeAt(query, at);
    const std::string_view original = query.substr(at, cp.length);
    at += cp.length;
    bool mapped = false;
    for (std::size_t k = 0; k < kKeys.size() && !mapped; ++k) {
      const auto& [key, letter] = kKeys[k];
      // The last pair only reads "Э" back as the key it shares with "э".
      if (latin && k + 1 < kKeys.size() && cp.value == static_cast<unsigned char>(key)) {
        strings::AppendUtf8(out, letter);
        mapped = true;
      } else if (cyrillic && IsRussianLetter(cp.value) && cp.value == letter) {
        out += key;
        mapped = true;
      }
    }
    if (!mapped) out += original;
  }
  // Reached with nothing replaced when, for example, the only letters are Cyrillic ones outside
  // the table.
  if (out == query) return std::nullopt;
  return out;
}

}  // namespace search

#pragma once

#include <set>
#include <string>
#include <string_view>

namespace helpers {

// The id a heading's text gives: Russian letters transliterated ("ж" as
// "zh", "ё" as "e", "ъ" and "ь" dropped), Latin letters lowered, digits
// kept, anything else one "-" between words, at most 64 bytes cut at a
// word's end: "Горутина — это дёшево" is "gorutina-eto-deshevo". A text with
// none of those letters and digits gives "section".
std::string HeadingID(std::string_view text);

// `id` when no element of the page has it yet, otherwise the first free one
// of "id-2", "id-3", ...; the one returned is added to `taken`.
std::string UniqueID(std::string id, std::set<std::string, std::less<>>& taken);

}  // namespace helpers

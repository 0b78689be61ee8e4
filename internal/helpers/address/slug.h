#pragma once

#include <string>
#include <string_view>

namespace helpers {

// The Latin URL name the administration's forms make from a title, as the
// browser does while the title is typed: letters lowered, Russian letters
// transliterated ("ж" as "zh", "ц" as "c", "ъ" and "ь" dropped), "+" as
// "-plus" and "#" as "-sharp", every other run of characters but Latin
// letters and digits one "-", none at either end, at most 120 characters:
// "Горутины и C++" is "gorutiny-i-c-plus-plus". Empty when nothing is left.
std::string Slug(std::string_view title);

}  // namespace helpers

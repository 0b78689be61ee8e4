#pragma once

#include <cstddef>

namespace search::detail {

// Loan words written with "э" as well as "е" ("хэш" and "хеш", "кэш" and
// "кеш"): a folded word starting with one of the "э" spellings of a small
// table gets the "е" one, in place (both letters are two bytes), so that
// either spelling finds the other. Other words with "э" stay as they are.
void JoinSpellings(char* folded, std::size_t size);

}  // namespace search::detail

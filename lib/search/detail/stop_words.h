#pragma once

#include <string_view>

namespace search::detail {

// Russian and English words too common to look for: pronouns, prepositions,
// conjunctions, particles and forms of "быть" / "to be". They are not
// indexed but keep their positions, so a phrase with one inside still has to
// match word for word around it. Takes a folded word.
bool IsStopWord(std::string_view folded);

}  // namespace search::detail

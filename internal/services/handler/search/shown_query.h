#pragma once

#include <string>

#include "internal/interfaces/search.h"

namespace handler {

// The line above results that are for other words than typed: "Показаны
// результаты для «горутины»", and, when the keys were read in the other
// layout, which layout the query was typed in. Empty when the results are
// for the words as typed.
std::string ShownQueryLine(const interfaces::SearchOutcome& outcome);

}  // namespace handler

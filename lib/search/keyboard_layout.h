#pragma once

// A query typed with the other keyboard layout switched on: "ujhenbys" for
// "горутины", "учздфшт" for "explain".

#include <optional>
#include <string>
#include <string_view>

namespace search {

// The query as the same keys read in the other layout, ЙЦУКЕН and QWERTY:
// for a query with Latin letters and no Cyrillic ones, each key of the
// QWERTY layout as its Russian letter (the letters, and "[ ] ; ' , . `" with
// their shifted forms but for the double quote, which stays a quote); for one with
// Cyrillic letters and no Latin ones, each Russian letter as its QWERTY
// key. Nothing when the query has letters of both scripts or of neither.
std::optional<std::string> OtherLayout(std::string_view query);

}  // namespace search

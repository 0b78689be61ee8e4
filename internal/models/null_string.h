#pragma once

#include <string>

namespace models {

// A text column that may be NULL: NULL reads as the empty text with Valid
// false; a false Valid is written as NULL, a true one as the text (even empty).
struct NullString {
  std::string String;
  bool Valid = false;

  friend bool operator==(const NullString&, const NullString&) = default;
};

}  // namespace models

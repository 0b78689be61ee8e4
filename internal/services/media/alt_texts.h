#pragma once

// The alt text of each uploaded picture, kept by its stored name in the
// additive table media_alt (sql/media_alt.sql). Without the table there are
// no alt texts: reads find none and the media page offers no field for them.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "lib/context/context.h"
#include "lib/errors/error.h"
#include "lib/sql/db.h"

namespace media {

// The longest alt text, in characters.
inline constexpr std::size_t kAltTextLimit = 300;

// An alt text as the author typed it, made fit to store: white space at
// both ends dropped, each control character (line breaks, tabs) a space.
// A text over kAltTextLimit characters, or not UTF-8, is refused with the
// form's Russian message.
struct AltRefusal {
  std::string message;
};
std::variant<std::string, AltRefusal> CleanAltText(std::string_view typed);

class AltTexts {
 public:
  // Looks once whether the table is there.
  explicit AltTexts(sql::DB& db);

  bool Available() const { return available_; }
  // Every stored alt text by picture name; empty without the table.
  errors::Result<std::map<std::string, std::string>> All(const context::Context& ctx) const;
  // The alt text of one picture; empty when it has none or there is no table.
  errors::Result<std::string> Of(const context::Context& ctx, std::string_view name) const;
  // Stores the alt text of a picture; an empty text forgets it. Nothing
  // without the table.
  errors::Result<> Set(const context::Context& ctx, std::string_view name, std::string_view alt) const;

 private:
  sql::DB& db_;
  bool available_ = false;
};

}  // namespace media

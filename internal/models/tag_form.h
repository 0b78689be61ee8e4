#pragma once

#include <cstdint>
#include <string>

#include "lib/record/fields.h"

namespace models {

// The tag form of the administration area, as posted and as shown.
struct TagForm {
  int64_t ID = 0;
  std::string Tag;
  std::string URL;
};

}  // namespace models

// ID has no posted name and is matched by its own.
template <>
struct record::Fields<models::TagForm> {
  using F = models::TagForm;
  static constexpr std::string_view name = "TagForm";
  static constexpr auto table = record::FieldTable{
      record::Field{"ID", &F::ID},
      record::Field{"Tag", &F::Tag, "tag", "required,max=255"},
      record::Field{"URL", &F::URL, "url", "required,max=255"},
  };
};

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace models {

// The tag form of the administration area, as posted and as shown.
struct TagForm {
  int64_t ID = 0;
  std::string Tag;
  std::string URL;
};

// The key each field is posted under, in field order. ID has no posted name
// and is matched by its own.
inline constexpr auto kTagFormPostedNames = std::tuple{
    std::pair{std::string_view{"ID"}, &TagForm::ID},
    std::pair{std::string_view{"tag"}, &TagForm::Tag},
    std::pair{std::string_view{"url"}, &TagForm::URL},
};

}  // namespace models

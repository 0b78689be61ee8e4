#pragma once

#include <cstdint>
#include <string>

namespace models {

struct Tag {
  int64_t ID = 0;
  std::string Tag;
  std::string URL;

  friend bool operator==(const models::Tag&, const models::Tag&) = default;
};

}  // namespace models

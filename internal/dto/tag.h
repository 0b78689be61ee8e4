#pragma once

#include <cstdint>
#include <string>

namespace dto {

struct TagDTO {
  int64_t ID = 0;
  std::string URL;
  std::string Tag;

  friend bool operator==(const TagDTO&, const TagDTO&) = default;
};

}  // namespace dto

#include "lib/form/values.h"

namespace form {

std::optional<std::string_view> First(const Values& values, std::string_view key) {
  for (const Value& v : values) {
    if (v.key == key) return v.value;
  }
  return std::nullopt;
}

}  // namespace form

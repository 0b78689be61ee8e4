#include "internal/helpers/size_text/size_text.h"

#include <string_view>

namespace helpers {

std::string SizeText(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " Б";
  constexpr std::string_view kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
  uint64_t unit = 1024;
  std::size_t index = 0;
  while (index + 1 < std::size(kUnits) && bytes >= unit * 1024 - unit / 2) {
    unit *= 1024;
    ++index;
  }
  if (index == 0) return std::to_string(std::max<uint64_t>(1, (bytes + unit / 2) / unit)) + " КБ";
  // Appended rather than `" " + std::string(...)`, here and below: GCC 12 at
  // -O3 takes a one-character literal put before a string for an
  // overlapping copy (a false -Wrestrict).
  const std::string unit_name = std::string(" ").append(kUnits[index]);
  const uint64_t tenths = (bytes * 10 + unit / 2) / unit;
  if (tenths >= 100) return std::to_string((bytes + unit / 2) / unit) + unit_name;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text.append(",").append(std::to_string(tenths % 10));
  return text + unit_name;
}

}  // namespace helpers

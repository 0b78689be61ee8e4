#pragma once

#include <cstdint>
#include <string>

namespace helpers {

// A file size as people read it, in Russian units of 1,024: "512 Б",
// "34 КБ", "1,2 МБ", "3 ГБ". Kilobytes are whole (rounded, at least 1);
// larger units keep one decimal below 10, written with a comma, and drop
// it when it is 0.
std::string SizeText(uint64_t bytes);

}  // namespace helpers

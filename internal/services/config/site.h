#pragma once

#include <string_view>

namespace config {

// The site's domain, named in the subject of error reports.
inline constexpr std::string_view kSiteDomain = "kvarcel.ru";

// The head title every public page and the error page carry.
inline constexpr std::string_view kHeadTitle = "Кварцель - статьи про PHP, Go, алгоритмы";

}  // namespace config

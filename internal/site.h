#pragma once

#include <string_view>

// What the blog knows of itself as a site, for every layer of internal/.
namespace site {

// The site's domain, named in the subject of error reports.
inline constexpr std::string_view kSiteDomain = "kvarcel.ru";

// The static files' folder, served at "/" (app.cpp registers it); uploaded
// pictures lie inside it.
inline constexpr std::string_view kStaticRoot = "../../web";

// The head title every public page and the error page carry.
inline constexpr std::string_view kHeadTitle = "Кварцель - статьи про PHP, Go, алгоритмы";

}  // namespace site

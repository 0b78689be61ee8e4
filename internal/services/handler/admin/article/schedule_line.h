#pragma once

#include <string>
#include <string_view>

namespace handler::admin {

// How the article list names a scheduled moment "YYYY-MM-DD HH:MM:SS":
// "Запланирована на 1 марта, 09:00", with the year ("1 марта 2031, 09:00")
// when it is not `this_year`. Empty when the moment cannot be read.
std::string ScheduledLine(std::string_view publish_at, int this_year);

}  // namespace handler::admin

#include "internal/services/handler/admin/article/schedule_line.h"

#include "internal/helpers/datetime/datetime.h"

namespace handler::admin {

std::string ScheduledLine(std::string_view publish_at, int this_year) {
  auto moment = helpers::ParseDateTime(publish_at);
  if (!moment) return {};
  std::string day = helpers::FormatDateStr(*moment);  // "1 марта 2031"
  const std::string year_suffix = " " + std::to_string(this_year);
  if (day.ends_with(year_suffix)) day.resize(day.size() - year_suffix.size());
  return "Запланирована на " + day + ", " + std::string(publish_at.substr(11, 5));
}

}  // namespace handler::admin

#include "internal/helpers/datetime/blog_zone.h"

#include <cstdlib>
#include <ctime>
#include <string_view>

#include "internal/helpers/datetime/datetime.h"

namespace helpers {
namespace {

// The zones of Russia by the adjective their time is called by.
struct ZoneWord {
  std::string_view iana;
  std::string_view adjective;  // dative: "по московскому времени"
};
constexpr ZoneWord kZoneWords[] = {
    {"Europe/Kaliningrad", "калининградскому"}, {"Europe/Moscow", "московскому"},
    {"Europe/Samara", "самарскому"},            {"Asia/Yekaterinburg", "екатеринбургскому"},
    {"Asia/Omsk", "омскому"},                   {"Asia/Novosibirsk", "новосибирскому"},
    {"Asia/Krasnoyarsk", "красноярскому"},      {"Asia/Irkutsk", "иркутскому"},
    {"Asia/Yakutsk", "якутскому"},              {"Asia/Vladivostok", "владивостокскому"},
    {"Asia/Magadan", "магаданскому"},           {"Asia/Kamchatka", "камчатскому"},
};

constexpr std::string_view kUTCNames[] = {"UTC", "Etc/UTC", "Etc/UCT", "Etc/Universal", "Etc/Zulu",
                                          "GMT", "Etc/GMT", "Universal", "Zulu"};

}  // namespace

zone::Zone BlogZone(const interfaces::IEnv& env) {
  if (auto named = zone::Zone::Named(env.GetBlogTimeZone())) return *named;
  return zone::Zone::OfProcess();
}

std::string OffsetText(std::chrono::seconds offset) {
  if (offset.count() == 0) return "UTC";
  const long long total = std::llabs(static_cast<long long>(offset.count())) / 60;
  std::string text = offset.count() > 0 ? "UTC+" : "UTC\u2212";
  text += std::to_string(total / 60);
  if (const long long minutes = total % 60; minutes != 0) {
    text += minutes < 10 ? ":0" : ":";
    text += std::to_string(minutes);
  }
  return text;
}

std::string ZoneText(const zone::Zone& zone, zone::Instant at) {
  const std::string offset = OffsetText(zone.OffsetAt(at));
  for (const ZoneWord& word : kZoneWords) {
    if (zone.Name() == word.iana) return "по " + std::string(word.adjective) + " времени (" + offset + ")";
  }
  for (std::string_view utc : kUTCNames) {
    if (zone.Name() == utc) return "по времени UTC";
  }
  return "по времени " + zone.Name() + " (" + offset + ")";
}

std::string ZoneTextOf(const zone::Zone& zone, std::string_view stored) {
  auto civil = ParseDateTime(stored);
  if (!civil) return {};
  return ZoneText(zone, InstantOf(zone, *civil));
}

int YearOf(const zone::Zone& zone, std::time_t now) {
  const auto day = std::chrono::floor<std::chrono::days>(CivilOf(zone, zone::Instant(std::chrono::seconds(now))));
  return static_cast<int>(std::chrono::year_month_day(day).year());
}

zone::Instant InstantOf(const zone::Zone& zone, std::chrono::sys_seconds civil) {
  return zone.ToInstant(zone::Civil(civil.time_since_epoch()));
}

std::chrono::sys_seconds CivilOf(const zone::Zone& zone, zone::Instant at) {
  return std::chrono::sys_seconds(zone.ToCivil(at).time_since_epoch());
}

}  // namespace helpers

#include "internal/services/cache/local_year.h"

#include <chrono>

namespace cache {
namespace {

// The zone's offset from UTC at `t`, in seconds.
long OffsetAt(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

// The moment the local clock shows Jan 1 00:00 of `year`, found from the
// offset in force then, which may differ from the offset near the time
// asked about (summer time on one side). One correction is enough, as no
// zone changes its offset within hours of New Year. (mktime would do, but it
// reads the zone's settings again at every call.)
std::time_t StartOfLocalYear(int year, long offset_near) {
  using namespace std::chrono;
  const std::time_t local = sys_seconds(sys_days(std::chrono::year(year) / January / 1)).time_since_epoch().count();
  const std::time_t guess = local - offset_near;
  return local - OffsetAt(guess);
}

}  // namespace

interfaces::TimeSpan LocalYear(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  const int year = local.tm_year + 1900;
  return {.from = StartOfLocalYear(year, local.tm_gmtoff), .until = StartOfLocalYear(year + 1, local.tm_gmtoff)};
}

}  // namespace cache

/*
 * Decides whether a request's time is close enough to the receiver's clock: CheckDate reads an
 * HTTP-date and leaves the comparison to CheckMoment.
 */
#include "lib/httpsig/date_window.h"

#include "lib/http/http_date.h"

namespace httpsig {

errors::Result<> CheckMoment(std::time_t at, std::time_t now, DateWindow window) {
  // The limit itself still passes: with the default 12 hours, 43200 seconds old is accepted and
  // 43201 is not.
  if (at < now && now - at > window.max_age.count()) return errors::Fail(errors::New("the request's time is too old"));
  if (at > now && at - now > window.skew.count()) return errors::Fail(errors::New("the request's time is in the future"));
  return {};
}

errors::Result<> CheckDate(std::string_view date, std::time_t now, DateWindow window) {
  std::optional<std::time_t> at = http::ParseHttpDate(date);
  if (!at) return errors::Fail(errors::New("the Date header cannot be read"));
  return CheckMoment(*at, now, window);
}

}  // namespace httpsig

#pragma once

#include <string>
#include <vector>

#include "internal/interfaces/clock.h"
#include "lib/http/basic_auth.h"
#include "lib/http/handler.h"

namespace login_guard {

struct GuardSettings {
  http::BasicAuthSettings auth;
  int failures_per_minute = 30;  // 0: no throttle, the password check alone
  std::vector<std::string> trusted_proxies;
  interfaces::Clock clock = interfaces::SystemTime;
};

// The password check of the administration area, slowing a client that
// guesses: more than `failures_per_minute` wrong credentials (a header that
// is present and wrong; a request without one is no failure) lock the
// client out (see Throttle), and every request of a locked-out client, the
// right password included, is answered 429 with Retry-After. The right
// password from a client that is not locked out is never counted.
http::Handler Guard(GuardSettings settings);

}  // namespace login_guard

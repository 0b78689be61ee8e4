#include "internal/services/login_guard/login_guard.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "internal/services/login_guard/client_address.h"
#include "internal/services/login_guard/throttle.h"
#include "lib/http/context.h"

namespace login_guard {
namespace {

struct SharedThrottle {
  explicit SharedThrottle(int failures_per_minute) : throttle(failures_per_minute) {}
  std::mutex lock;
  Throttle throttle;
};

errors::Result<> TooManyAttempts(http::Context& ctx, std::time_t seconds) {
  http::Response& response = ctx.GetResponse();
  response.status = 429;
  ctx.Set("Retry-After", std::to_string(seconds));
  response.content_type = http::kPlainText;
  response.body = "Слишком много неверных паролей. Повторите через " + std::to_string(seconds) + " с.";
  return {};
}

}  // namespace

http::Handler Guard(GuardSettings settings) {
  if (settings.failures_per_minute <= 0) return http::BasicAuth(std::move(settings.auth));
  auto shared = std::make_shared<SharedThrottle>(settings.failures_per_minute);
  auto users = settings.auth.users;
  return [shared, users = std::move(users), check = http::BasicAuth(std::move(settings.auth)),
          trusted = std::move(settings.trusted_proxies),
          clock = std::move(settings.clock)](http::Context& ctx) -> errors::Result<> {
    const std::string client(ClientAddress(ctx.PeerAddress(), ctx.Get("X-Forwarded-For"), trusted));
    const std::time_t now = clock();
    std::time_t wait = 0;
    {
      std::lock_guard held(shared->lock);
      wait = shared->throttle.LockedFor(client, now);
    }
    if (wait > 0) return TooManyAttempts(ctx, wait);
    const std::string_view authorization = ctx.Get("Authorization");
    if (http::BasicAuthAccepts(authorization, users)) return ctx.Next();
    if (!authorization.empty()) {
      std::lock_guard held(shared->lock);
      wait = shared->throttle.Fail(client, now);
    }
    if (wait > 0) return TooManyAttempts(ctx, wait);
    return check(ctx);  // the refusal, as the password check alone gives it
  };
}

}  // namespace login_guard

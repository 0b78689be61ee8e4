#include "lib/http/same_origin.h"

#include <string_view>

#include "lib/http/context.h"
#include "lib/strings/ascii.h"

namespace http {
namespace {

bool IsOwnOrigin(std::string_view origin, std::string_view host) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (strings::StartsWithIgnoreCase(origin, scheme) &&
        strings::EqualsIgnoreCase(origin.substr(scheme.size()), host)) {
      return true;
    }
  }
  return false;
}

bool CrossSite(const Context& ctx) {
  std::string_view origin = ctx.Get("Origin");
  if (!origin.empty() && !IsOwnOrigin(origin, ctx.Get("Host"))) return true;
  return strings::EqualsIgnoreCase(ctx.Get("Sec-Fetch-Site"), "cross-site");
}

}  // namespace

Handler SameOrigin(std::string message) {
  return [message = std::move(message)](Context& ctx) -> errors::Result<> {
    Method method = ctx.GetMethod();
    if (method != Method::Get && method != Method::Head && CrossSite(ctx)) {
      return errors::Fail(errors::StatusError(403, message));
    }
    return ctx.Next();
  };
}

}  // namespace http

#include "lib/http/basic_auth.h"

#include <optional>
#include <utility>

#include "lib/encoding/base64.h"
#include "lib/http/context.h"
#include "lib/strings/ascii.h"

namespace http {
namespace {

// Compares every byte whatever the earlier ones were, so the time taken
// tells nothing of where a guess goes wrong.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  volatile unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace

bool BasicAuthAccepts(std::string_view authorization, const std::map<std::string, std::string>& users) {
  constexpr std::string_view kScheme = "basic";
  if (authorization.size() <= kScheme.size() + 1 || !strings::StartsWithIgnoreCase(authorization, kScheme)) {
    return false;
  }
  std::optional<std::string> decoded = encoding::Base64Decode(authorization.substr(kScheme.size() + 1));
  if (!decoded) return false;
  std::string_view credentials(*decoded);
  size_t colon = credentials.find(':');
  if (colon == std::string_view::npos) return false;
  auto user = users.find(std::string(credentials.substr(0, colon)));
  return user != users.end() && SameBytes(credentials.substr(colon + 1), user->second);
}

Handler BasicAuth(BasicAuthSettings settings) {
  return [users = std::move(settings.users),
          challenge = "basic realm=" + settings.realm](Context& ctx) -> errors::Result<> {
    if (BasicAuthAccepts(ctx.Get("Authorization"), users)) return ctx.Next();
    Response& response = ctx.GetResponse();
    response.status = 401;
    ctx.Set("WWW-Authenticate", challenge);
    response.content_type = kPlainText;
    response.body = "Unauthorized";
    return {};
  };
}

}  // namespace http

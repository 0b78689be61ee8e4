#pragma once

#include <map>
#include <string>
#include <string_view>

#include "lib/http/handler.h"

namespace http {

struct BasicAuthSettings {
  std::map<std::string, std::string> users;  // user name to password, compared exactly
  std::string realm = "Restricted";
};

// A middleware that passes on requests carrying the credentials of one of
// the users and answers every other request at once with 401, a challenge
// for the realm and the body "Unauthorized".
Handler BasicAuth(BasicAuthSettings settings);

// Whether an Authorization header value names a user with the right
// password: "Basic" in any case, one separator character of any kind, then
// standard padded Base64 of "user:password" (the first ":" separates).
bool BasicAuthAccepts(std::string_view authorization, const std::map<std::string, std::string>& users);

}  // namespace http

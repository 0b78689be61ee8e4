#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "internal/services/federation/remote_actors.h"
#include "lib/errors/error.h"

namespace federation {

// A request to the inbox as its signature is checked.
struct InboxRequest {
  std::string_view method;
  std::string_view scheme;  // the site's: the front may speak TLS for the blog
  std::string_view target;  // the path and query as sent
  std::function<std::string_view(std::string_view)> header;  // a request header, empty when absent
  std::string_view body;
};

// The key a request's signature names, fetched (`fresh`: not from a kept copy).
using KeyLookup = std::function<errors::Result<RemoteKey>(const std::string& key_id, bool fresh)>;

// Checks the request's signature: RFC 9421 (Signature-Input) when it has
// one, otherwise the draft-cavage Signature (or Authorization: Signature).
// The signature must cover the method and target, the host, its time (a
// Date within 12 hours back and 1 hour ahead of `now`, or its created) and,
// for a body, a Digest or Content-Digest that matches it. A key that does
// not verify is fetched afresh once. Every refusal is a 401 StatusError.
// Gives the verified key.
errors::Result<RemoteKey> CheckSignedRequest(const InboxRequest& request, std::time_t now, const KeyLookup& lookup);

}  // namespace federation

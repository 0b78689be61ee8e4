#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/errors/error.h"

namespace http {

// An absolute http or https address taken apart.
struct ClientAddress {
  std::string scheme;     // "http" or "https"
  std::string host;       // a name or an address, without brackets
  std::string port;       // "443" when the address names none
  std::string authority;  // as written: what the Host header carries
  std::string target;     // the path and query, "/" at least
};
// None for anything but an absolute http(s) address with a host.
std::optional<ClientAddress> ParseClientAddress(std::string_view url);

// Whether an IPv4 or IPv6 address (text) is one no public server has:
// loopback, private, link-local, carrier-grade NAT, unspecified, multicast,
// unique-local. Text that is no address counts as private.
bool IsPrivateAddress(std::string_view address);

struct ClientRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // Host is added
  std::string body;
};

struct ClientResponse {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The first header of that name (case-insensitive); empty when absent.
  std::string Header(std::string_view name) const;
};

struct ClientLimits {
  std::chrono::milliseconds timeout{10000};  // the whole exchange, connecting included
  size_t max_body = 1024 * 1024;             // a longer answer fails
  // Off: a host that resolves to a private or loopback address is refused
  // before any connection (so are redirects: none is followed).
  bool allow_private = false;
};

// One request on a connection of its own, blocking the calling thread until
// the answer is read or a limit is hit. https checks the server's
// certificate against the system's trusted ones and its name.
errors::Result<ClientResponse> Fetch(const ClientRequest& request, const ClientLimits& limits = {});

}  // namespace http

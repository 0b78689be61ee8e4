#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace login_guard {

// Who sent a request: the connection's peer, or, when the peer is one of
// the trusted proxies, the last address of X-Forwarded-For (the one that
// proxy appended; those before it are the client's own word). A proxy that
// sends no address stands for its client itself.
std::string_view ClientAddress(std::string_view peer, std::string_view forwarded_for,
                               const std::vector<std::string>& trusted_proxies);

}  // namespace login_guard

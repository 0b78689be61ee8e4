#include "internal/services/login_guard/client_address.h"

#include <algorithm>

#include "lib/strings/trim.h"

namespace login_guard {

std::string_view ClientAddress(std::string_view peer, std::string_view forwarded_for,
                               const std::vector<std::string>& trusted_proxies) {
  if (std::find(trusted_proxies.begin(), trusted_proxies.end(), peer) == trusted_proxies.end()) return peer;
  const size_t comma = forwarded_for.rfind(',');
  std::string_view last = strings::TrimSpace(comma == std::string_view::npos ? forwarded_for
                                                                              : forwarded_for.substr(comma + 1));
  return last.empty() ? peer : last;
}

}  // namespace login_guard

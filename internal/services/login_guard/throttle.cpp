#include "internal/services/login_guard/throttle.h"

#include <algorithm>

namespace login_guard {

std::time_t Throttle::LockedFor(std::string_view client, std::time_t now) const {
  client = client.substr(0, kMaxClientName);
  auto found = clients_.find(client);
  if (found == clients_.end()) return 0;
  return std::max<std::time_t>(0, found->second->locked_until - now);
}

std::time_t Throttle::Fail(std::string_view client, std::time_t now) {
  client = client.substr(0, kMaxClientName);
  auto found = clients_.find(client);
  if (found == clients_.end()) {
    if (clients_.size() >= max_clients_ && !order_.empty()) {
      clients_.erase(order_.back().address);
      order_.pop_back();
    }
    order_.push_front(Client{.address = std::string(client)});
    found = clients_.emplace(order_.front().address, order_.begin()).first;
  } else {
    order_.splice(order_.begin(), order_, found->second);
  }
  Client& c = *found->second;
  if (c.locked_until > now) return c.locked_until - now;
  if (c.failures == 0 || now >= c.window_start + kFailureWindow || c.locked_until > c.window_start) {
    c.window_start = now;
    c.failures = 0;
  }
  if (++c.failures <= limit_) return 0;

  if (c.lockouts > 0 && now - c.last_lockout >= kLockoutMemory) c.lockouts = 0;
  std::time_t length = kFailureWindow;
  for (int i = 0; i < c.lockouts && length < kLongestLockout; ++i) length *= 2;
  length = std::min(length, kLongestLockout);
  ++c.lockouts;
  c.last_lockout = now;
  c.locked_until = c.window_start + length;
  return c.locked_until - now;
}

}  // namespace login_guard

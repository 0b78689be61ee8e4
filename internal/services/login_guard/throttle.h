#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace login_guard {

// How many clients the throttle remembers; past that the one heard from
// least recently is forgotten.
inline constexpr size_t kMaxClients = 10000;
// Longer names of a client (an address is at most 45 bytes) are told apart
// by their start, so that each remembered client costs a bounded amount.
inline constexpr size_t kMaxClientName = 64;
// A first lockout lasts until the minute of the failures is over; each
// further one within a day of the last twice as long, up to an hour.
inline constexpr std::time_t kFailureWindow = 60;
inline constexpr std::time_t kLongestLockout = 3600;
inline constexpr std::time_t kLockoutMemory = 24 * 3600;

// Counts wrong credentials per client, by the time it is told (seconds),
// and says for how long a client that sent too many must wait. Pure: no
// clock and no lock of its own (the caller holds one).
//
// A client's minute starts with its first failure; the failure that goes
// past `failures_per_minute` within it locks the client out until the
// minute is over. A client locked out before, within a day of that
// lockout, is locked out for 2, 4, 8 ... minutes counted from the start of
// its minute, at most an hour. Once a lockout ends, counting starts afresh.
class Throttle {
 public:
  explicit Throttle(int failures_per_minute, size_t max_clients = kMaxClients)
      : limit_(failures_per_minute), max_clients_(max_clients) {}

  // Seconds `client` must still wait at `now`; 0 when it is not locked out.
  std::time_t LockedFor(std::string_view client, std::time_t now) const;
  // Counts one wrong credentials of `client` at `now`; returns the seconds
  // it is locked out for from now on, 0 when it is not.
  std::time_t Fail(std::string_view client, std::time_t now);

  size_t Clients() const { return clients_.size(); }

 private:
  struct Client {
    std::string address;
    std::time_t window_start = 0;
    int failures = 0;
    std::time_t locked_until = 0;
    int lockouts = 0;            // within a day of the last one
    std::time_t last_lockout = 0;
  };
  using Order = std::list<Client>;  // most recently heard from first

  int limit_;
  size_t max_clients_;
  Order order_;
  std::unordered_map<std::string_view, Order::iterator> clients_;  // keys view into the list's addresses
};

}  // namespace login_guard

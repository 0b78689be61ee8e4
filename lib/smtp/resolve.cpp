#include "lib/smtp/detail/resolve.h"

#include <boost/asio/ip/address.hpp>
#include <netdb.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "lib/smtp/detail/lookup_gate.h"
#include "lib/smtp/detail/loop.h"
#include "lib/smtp/detail/wakeup.h"

namespace smtp::detail {
namespace {

// A host lookup on a thread of its own, and the send waiting for it, if one
// still does.
struct Lookup {
  std::mutex mutex;
  bool done = false;
  int status = 0;
  addrinfo* list = nullptr;
  std::shared_ptr<Wakeup> waiter;  // fired under the lock
  ~Lookup() {
    if (list) freeaddrinfo(list);
  }
};

// co_await: true once the lookup is done, false when the deadline comes
// first; the lookup's thread then tells no one when it ends.
class AwaitLookup {
 public:
  AwaitLookup(asio::io_context& io, std::shared_ptr<Lookup> lookup, Clock::time_point deadline)
      : io_(io), lookup_(std::move(lookup)), deadline_(deadline) {}

  bool await_ready() {
    std::lock_guard lock(lookup_->mutex);
    return lookup_->done;
  }
  bool await_suspend(std::coroutine_handle<> waiting) {
    auto wakeup = std::make_shared<Wakeup>(io_);
    {
      std::lock_guard lock(lookup_->mutex);
      if (lookup_->done) return false;
      lookup_->waiter = wakeup;
    }
    wakeup->Wait(waiting, deadline_);
    return true;
  }
  bool await_resume() {
    std::lock_guard lock(lookup_->mutex);
    lookup_->waiter = nullptr;
    return lookup_->done;
  }

 private:
  asio::io_context& io_;
  std::shared_ptr<Lookup> lookup_;
  Clock::time_point deadline_;
};

// The endpoint of an IP address and a port in digits, which need no lookup.
std::optional<tcp::endpoint> NumericEndpoint(const HostPort& server) {
  error_code ec;
  asio::ip::address address = asio::ip::make_address(server.host, ec);
  if (ec) return std::nullopt;
  unsigned port = 0;
  const char* end = server.port.data() + server.port.size();
  auto parsed = std::from_chars(server.port.data(), end, port);
  if (parsed.ec != std::errc() || parsed.ptr != end || port > 65535) return std::nullopt;
  return tcp::endpoint(address, static_cast<uint16_t>(port));
}

}  // namespace

// getaddrinfo cannot be interrupted, so it runs on a thread of its own that
// we stop waiting for at the deadline; the thread then cleans up after itself
// and gives its place back.
Task<errors::Result<std::vector<tcp::endpoint>>> Resolve(Loop& loop, HostPort server, Clock::time_point deadline,
                                                         errors::Error timedOut) {
  if (auto numeric = NumericEndpoint(server)) co_return std::vector<tcp::endpoint>{*numeric};
  if (!co_await EnterGate(loop.io, loop.lookups, deadline)) co_return errors::Fail(timedOut);
  LookupPlace place(loop.lookups);
  auto lookup = std::make_shared<Lookup>();
  std::optional<errors::Error> notStarted;
  try {
    std::thread([lookup, place = std::move(place), host = server.host, port = server.port] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* list = nullptr;
      int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
      std::lock_guard lock(lookup->mutex);
      lookup->status = status;
      lookup->list = list;
      lookup->done = true;
      if (lookup->waiter) lookup->waiter->Fire();
    }).detach();
  } catch (const std::system_error& e) {
    notStarted = errors::New("smtp: resolving " + server.host + ": cannot start the lookup: " + e.what());
  }
  if (notStarted) co_return errors::Fail(*notStarted);

  if (!co_await AwaitLookup(loop.io, lookup, deadline)) co_return errors::Fail(timedOut);
  std::lock_guard lock(lookup->mutex);
  if (lookup->status != 0) {
    co_return errors::Fail(errors::New("smtp: resolving " + server.host + ": " + gai_strerror(lookup->status)));
  }
  std::vector<tcp::endpoint> endpoints;
  for (addrinfo* a = lookup->list; a; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    tcp::endpoint endpoint;
    std::memcpy(endpoint.data(), a->ai_addr, a->ai_addrlen);
    endpoints.push_back(endpoint);
  }
  if (endpoints.empty()) co_return errors::Fail(errors::New("smtp: resolving " + server.host + ": no address"));
  co_return endpoints;
}

}  // namespace smtp::detail

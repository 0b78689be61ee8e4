#include "lib/http/detail/server_impl.h"

#include <list>
#include <memory>
#include <utility>

#include "lib/http/detail/loop.h"
#include "lib/http/detail/net.h"
#include "lib/http/detail/waiting.h"

namespace http {

using detail::Loop;

namespace {

// An idle connection without a session: the socket, waiting to be readable.
struct Parked {
  explicit Parked(tcp::socket s) : socket(std::move(s)) { waiting.socket = &socket; }
  tcp::socket socket;
  detail::Waiting waiting;
  std::list<tcp::socket*>::iterator registered;
};

}  // namespace

void Server::Impl::Park(Loop& loop, tcp::socket socket) {
  auto parked = std::make_unique<Parked>(std::move(socket));
  Parked& connection = *parked;
  loop.StartWaiting(connection.waiting);
  connection.waiting.parking = true;
  connection.registered = loop.sockets.insert(loop.sockets.end(), &connection.socket);
  connection.socket.async_wait(
      tcp::socket::wait_read, [this, &loop, parked = std::move(parked)](const beast::error_code& ec) mutable {
        loop.sockets.erase(parked->registered);
        parked->waiting.unlink();
        // Closed to make room, or stopping: the connection ends here.
        if (ec || stopping.load()) {
          connections.fetch_sub(1, std::memory_order_relaxed);
          return;
        }
        try {
          StartSession(loop, std::move(parked->socket));
        } catch (...) {
          // No stack for it now: the connection closes.
        }
      });
}

}  // namespace http

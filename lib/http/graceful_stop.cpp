#include <signal.h>

#include <chrono>

#include "lib/http/detail/loop.h"
#include "lib/http/detail/net.h"
#include "lib/http/detail/server_impl.h"

namespace http {

using detail::Loop;

namespace {

// How often a draining loop looks again for connections gone idle: a session
// that finished its request just as the drain began may wait for a next one.
constexpr std::chrono::milliseconds kDrainSweep{20};

// Closes the loop's connections that wait for a next request with nothing of
// it received; their sessions (or parked waits) end with the closed socket.
void CloseIdle(Loop& loop) {
  for (detail::Waiting& connection : loop.waiting) {
    if (!connection.NothingReceived()) continue;
    beast::error_code ignored;
    connection.socket->shutdown(tcp::socket::shutdown_both, ignored);
    connection.socket->close(ignored);
  }
}

}  // namespace

void Server::Impl::WatchTermSignal() {
  term_signal.emplace(loops.front()->io, SIGTERM);
  term_signal->async_wait([this](const beast::error_code& ec, int) {
    if (!ec) Drain(stop_grace);
  });
}

void Server::Impl::Drain(std::chrono::milliseconds grace) {
  if (stopping.load() || draining.exchange(true)) return;
  const auto deadline = std::chrono::steady_clock::now() + grace;
  // The acceptor closes first: a client that saw its idle connection closed
  // finds no new one accepted.
  asio::post(loops.front()->io, [this, deadline] {
    beast::error_code ignored;
    if (acceptor) acceptor->close(ignored);
    for (auto& each : loops) {
      Loop& loop = *each;
      const bool watches_the_end = &loop == loops.front().get();
      asio::spawn(
          loop.io,
          [this, &loop, watches_the_end, deadline](asio::yield_context yield) {
            asio::steady_timer timer(loop.io);
            while (!stopping.load()) {
              CloseIdle(loop);
              if (watches_the_end && (connections.load() == 0 || std::chrono::steady_clock::now() >= deadline)) {
                Stop();
                return;
              }
              beast::error_code ignored;
              timer.expires_after(kDrainSweep);
              timer.async_wait(yield[ignored]);
            }
          },
          asio::detached);
    }
  });
}

}  // namespace http

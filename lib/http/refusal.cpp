#include "lib/http/detail/session.h"

#include <chrono>
#include <string>
#include <utility>

#include "lib/http/detail/net.h"
#include "lib/http/detail/server_impl.h"
#include "lib/http/handle_request.h"
#include "lib/http/server.h"

namespace http::detail {

void Session::Refuse(int status, std::string message, unsigned version) {
  request_ = nullptr;
  server_.refused.fetch_add(1, std::memory_order_relaxed);
  body_room_.Release();
  HandleUnreadable(server_.pipeline, *this, status, std::move(message), response_, render_buffer_);
  Write(false, false, version);
  // Read what the client is still sending for a while before closing, so the
  // close does not reset the connection before the client has read the answer.
  beast::error_code ec;
  socket_.shutdown(tcp::socket::shutdown_send, ec);
  // The connection ends after this: its socket moves to a stream with a
  // time limit.
  beast::tcp_stream draining(std::move(socket_));
  draining.expires_after(std::chrono::seconds(2));
  char sink[16384];
  for (size_t drained = 0; !ec && drained < 4 * kBodyLimit;) {
    drained += draining.async_read_some(asio::buffer(sink), yield_[ec]);
  }
}

}  // namespace http::detail

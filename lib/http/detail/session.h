#pragma once

#include <cstddef>
#include <memory_resource>
#include <string>
#include <string_view>

#include "lib/http/detail/body_room.h"
#include "lib/http/detail/loop.h"
#include "lib/http/detail/net.h"
#include "lib/http/detail/server_impl.h"
#include "lib/http/detail/waiting.h"
#include "lib/http/exchange.h"
#include "lib/http/response.h"

namespace http::detail {

// A request's header fields live in memory the connection lends per request.
using FieldAllocator = std::pmr::polymorphic_allocator<char>;
using Request = bhttp::request<bhttp::string_body, bhttp::basic_fields<FieldAllocator>>;
using RequestParser = bhttp::request_parser<bhttp::string_body, FieldAllocator>;

// One connection: reads requests one after another and answers each.
class Session final : public Exchange {
 public:
  Session(Server::Impl& server, Loop& loop, tcp::socket socket, asio::yield_context& yield)
      : server_(server),
        loop_(loop),
        socket_(std::move(socket)),
        yield_(yield),
        body_room_(server.bodies_held, server.bodies_held_limit) {
    waiting_.socket = &socket_;
    waiting_.buffer = &buffer_;
    tally = &loop.tally;
  }

  tcp::socket& Socket() { return socket_; }
  tcp::socket ReleaseSocket() { return std::move(socket_); }

  // Answers requests until the connection closes, or until it has waited
  // idle long enough to be parked (then Parks() is true).
  void Run();
  bool Parks() const { return parks_; }

  std::string_view Header(std::string_view name) const override;
  // Asked for only by the requests that need it, then kept.
  std::string_view PeerAddress() const override;

  // Runs `fn` on the blocking threads while this connection's coroutine
  // waits; the I/O thread serves other connections meanwhile.
  void RunBlocking(void (*fn)(void*), void* arg) override;
  // Starts the work and suspends this connection's coroutine, holding no
  // thread, until the work's wake is called from whatever thread; the
  // coroutine then goes on on its own loop.
  void RunAsync(void (*start)(void*, context::Wake), void* arg) override;

 private:
  bool Write(bool keep_alive, bool head, unsigned version);
  // Reads the request line and header fields into `parser`, after any empty
  // lines before them; `header_bytes` counts what the parser took. Sets
  // parks_ and returns operation_aborted when asked to park while waiting.
  beast::error_code ReadHead(RequestParser& parser, size_t& header_bytes);
  // Strips empty lines from the front of the buffer; false past the header
  // limit's worth of them.
  bool SkipEmptyLines();
  // Reads the body the head announced (body_reading.cpp): into the request
  // when `keep`, else only past it. Returns 0 when it is whole, the status
  // to refuse the request with, or -1 when the client went.
  int ReadBody(RequestParser& parser, size_t framing_budget, bool keep);
  // Answers a request that cannot be read, then closes the connection
  // (refusal.cpp).
  void Refuse(int status, std::string message, unsigned version);
  // Sends "100 Continue" (expect_continue.cpp, a file of its own: Beast's
  // serializer for it takes a quarter of the session's compile time).
  void WriteContinue(unsigned version, beast::error_code& ec);

  Server::Impl& server_;
  Loop& loop_;
  tcp::socket socket_;  // no time limits, except while draining a refused request
  asio::yield_context& yield_;
  beast::flat_buffer buffer_;
  Waiting waiting_;  // in its loop's list while waiting for the next request
  bool parks_ = false;
  size_t empty_line_bytes_ = 0;  // skipped before the request being read
  BodyRoom body_room_;           // what the request's body holds of the server's room
  const Request* request_ = nullptr;
  // Room for the header fields of an ordinary request, so that reading one
  // allocates nothing; larger ones take more from the heap.
  alignas(std::max_align_t) std::byte field_space_[2048];
  std::pmr::monotonic_buffer_resource fields_{field_space_, sizeof field_space_, std::pmr::new_delete_resource()};
  Response response_;
  std::string render_buffer_;
  std::string head_;
  mutable std::string peer_address_;
};

}  // namespace http::detail

#include "lib/http/detail/session.h"

#include <array>
#include <string>
#include <ctime>
#include <optional>
#include <tuple>
#include <utility>

#include <boost/beast/core/read_size.hpp>

#include "lib/http/detail/net.h"
#include "lib/http/detail/stack_pool.h"
#include "lib/http/framing.h"
#include "lib/http/handle_request.h"
#include "lib/http/method.h"
#include "lib/http/response_head.h"
#include "lib/strings/ascii.h"

namespace http::detail {
namespace {

// "Sun, 06 Nov 1994 08:49:37 GMT", made at most once a second per thread.
std::string_view DateHeader() {
  thread_local std::time_t last = 0;
  thread_local char text[40];
  thread_local size_t length = 0;
  std::time_t now = std::time(nullptr);
  if (now != last) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    length = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    last = now;
  }
  return {text, length};
}

std::string RefusalText(int status) {
  switch (status) {
    case 408: return "Request Timeout";
    case 413: return "Request Entity Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Bad Request";
  }
}

std::string_view ToView(beast::string_view text) { return {text.data(), text.size()}; }

// Whether a read failed on the bytes themselves. Anything else (the client
// closed or reset the connection before its request was whole, or we closed
// it) leaves nobody to answer.
bool Unreadable(const beast::error_code& ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::end_of_stream).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

// Whether the request cannot be read safely: the end of its body cannot be
// told for sure (a transfer coding other than chunked alone, which would
// leave the body to be read as the next request, or any transfer coding in
// HTTP/1.0), or it names no single valid Host.
bool UnreadableHead(const RequestParser& parser) {
  const auto& request = parser.get();
  // One pass over the few fields, comparing their known-name codes.
  size_t hosts = 0, codings = 0;
  bool chunked_alone = true;
  for (const auto& field : request) {
    if (field.name() == bhttp::field::host) {
      ++hosts;
      if (!ValidHost(ToView(field.value()))) return true;
    }
    if (field.name() == bhttp::field::transfer_encoding) {
      ++codings;
      chunked_alone = chunked_alone && ChunkedAlone(ToView(field.value()));
    }
  }
  if (codings > 0 && (codings > 1 || !chunked_alone || !parser.chunked() || request.version() < 11)) return true;
  return hosts > 1 || (hosts == 0 && request.version() >= 11);
}

}  // namespace

std::string_view Session::Header(std::string_view name) const {
  if (!request_) return {};
  auto it = request_->find(beast::string_view(name.data(), name.size()));
  if (it == request_->end()) return {};
  return ToView(it->value());
}

std::string_view Session::PeerAddress() const {
  if (peer_address_.empty()) {
    beast::error_code ec;
    const tcp::endpoint peer = socket_.remote_endpoint(ec);
    if (!ec) peer_address_ = peer.address().to_string();
  }
  return peer_address_;
}

// The head is built into a buffer the connection keeps, and goes out with
// the body in one gather write.
bool Session::Write(bool keep_alive, bool head, unsigned version) {
  keep_alive = keep_alive && !server_.draining.load(std::memory_order_relaxed);  // a stopping server takes no next
  head_.clear();
  AppendResponseHead(head_, response_, {.version = version, .keep_alive = keep_alive, .head = head}, DateHeader());
  std::string_view body = head || Bodiless(response_.status) ? std::string_view() : response_.Body();
  std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body.data(), body.size())};
  beast::error_code ec;
  asio::async_write(socket_, buffers, yield_[ec]);
  return !ec && keep_alive;
}

bool Session::SkipEmptyLines() {
  while (buffer_.size() > 0) {
    const char* bytes = static_cast<const char*>(buffer_.data().data());
    size_t line = 0;
    if (bytes[0] == '\n') {
      line = 1;
    } else if (bytes[0] == '\r' && buffer_.size() > 1 && bytes[1] == '\n') {
      line = 2;
    } else {
      break;  // a request line, or a CR whose LF is still to come
    }
    buffer_.consume(line);
    empty_line_bytes_ += line;
  }
  return empty_line_bytes_ <= kHeaderLimit;
}

// Beast's own read of a head, but with every parse on this coroutine, where
// what the parser throws is caught, and with the empty lines skipped.
beast::error_code Session::ReadHead(RequestParser& parser, size_t& header_bytes) {
  for (;;) {
    if (!parser.got_some() && !SkipEmptyLines()) return bhttp::error::bad_line_ending;
    const bool lone_cr = !parser.got_some() && buffer_.size() == 1;
    if (buffer_.size() > 0 && !lone_cr) {
      beast::error_code ec;
      size_t used = 0;
      try {
        used = parser.put(buffer_.data(), ec);
      } catch (...) {
        return bhttp::error::bad_field;
      }
      buffer_.consume(used);
      header_bytes += used;
      if (!ec && parser.is_header_done()) return {};
      if (ec && ec != bhttp::error::need_more) return ec;
      if (!ec && used > 0) continue;
    }
    // Idle when nothing of the next request has come: the loop may ask it to
    // park meanwhile.
    const bool idle = !waiting_.HoldsPartOfRequest();
    if (idle) loop_.StartWaiting(waiting_);
    beast::error_code ec;
    const size_t n = socket_.async_read_some(buffer_.prepare(beast::read_size(buffer_, 65536)), yield_[ec]);
    if (idle) waiting_.unlink();
    buffer_.commit(n);
    if (ec == asio::error::operation_aborted && waiting_.parking) {
      // Asked to park: only with nothing of a next request in hand. Bytes
      // that came meanwhile are read on by the same parser.
      if (!waiting_.HoldsPartOfRequest()) {
        parks_ = true;
        return ec;
      }
      continue;
    }
    if (ec) return ec;
  }
}

void Session::Run() {
  for (;;) {
    // The last request's fields are gone with its parser: their space is
    // taken again from the start.
    fields_.release();
    body_room_.Release();
    empty_line_bytes_ = 0;
    RequestParser parser(std::piecewise_construct, std::make_tuple(), std::make_tuple(FieldAllocator(&fields_)));
    // Beast's own count is looser than ours; ours decides (see below).
    parser.header_limit(4 * kHeaderLimit);
    // The body is read here (body_reading.cpp), not by Beast.
    parser.skip(true);

    size_t header_bytes = 0;
    waiting_.parser = &parser;
    beast::error_code ec = ReadHead(parser, header_bytes);
    if (parks_) return;
    if (ec == bhttp::error::header_limit || (!ec && header_bytes > kHeaderLimit)) {
      return Refuse(431, "Request Header Fields Too Large", 11);
    }
    if (ec) {
      if (Unreadable(ec)) Refuse(400, "Bad Request", 11);
      return;
    }
    if (UnreadableHead(parser)) return Refuse(400, "Bad Request", parser.get().version());
    const bhttp::verb verb = parser.get().method();
    // Only these methods carry bodies a handler reads; others are read past.
    const bool keep_body = verb == bhttp::verb::post || verb == bhttp::verb::put || verb == bhttp::verb::patch ||
                           verb == bhttp::verb::delete_;
    if (const int refused = ReadBody(parser, kHeaderLimit - header_bytes, keep_body); refused != 0) {
      std::string().swap(parser.get().body());  // not held while the refusal drains the rest
      if (refused > 0) Refuse(refused, RefusalText(refused), parser.get().version());
      return;
    }

    const Request& request = parser.get();
    request_ = &request;
    const bool keep_alive = request.keep_alive();
    std::optional<Method> method = ParseMethod(ToView(request.method_string()));
    if (!method) {
      // Answered at once: no route and no error handler sees it.
      response_.Reset();
      response_.status = 400;
      response_.content_type = kPlainText;
      response_.body = "Invalid http method";
      if (!Write(keep_alive, false, request.version())) return;
      continue;
    }
    Handle(server_.pipeline, *this, *method, ToView(request.target()), request.body(), response_, render_buffer_);
    const bool head = *method == Method::Head;
    const unsigned version = request.version();
    request_ = nullptr;
    if (!Write(keep_alive, head, version)) return;
  }
}

}  // namespace http::detail

namespace http {

using detail::Loop;
using detail::PooledStack;
using detail::Session;

void Server::Impl::RunSession(Loop& loop, tcp::socket socket, asio::yield_context yield) {
  std::optional<tcp::socket> idle;
  if (!stopping.load()) {
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    Session session(*this, loop, std::move(socket), yield);
    auto registered = loop.sockets.insert(loop.sockets.end(), &session.Socket());
    try {
      session.Run();
    } catch (...) {
      // A failure outside any request's handling ends only this connection.
    }
    loop.sockets.erase(registered);
    if (session.Parks() && !stopping.load()) idle.emplace(session.ReleaseSocket());
  }
  ++loop.sessions_gone;
  if (idle) {
    Park(loop, std::move(*idle));
  } else {
    connections.fetch_sub(1, std::memory_order_relaxed);
  }
}

void Server::Impl::StartSession(Loop& loop, tcp::socket socket) {
  try {
    // The page below each stack is inaccessible: an overflow faults at once.
    asio::spawn(
        loop.io, std::allocator_arg, PooledStack{&loop.stacks},
        [this, &loop, s = std::move(socket)](asio::yield_context yield) mutable {
          RunSession(loop, std::move(s), yield);
        },
        asio::detached);
  } catch (...) {
    connections.fetch_sub(1, std::memory_order_relaxed);  // the session never started
    throw;
  }
}

}  // namespace http

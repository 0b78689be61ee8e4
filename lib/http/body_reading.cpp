#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib/http/chunked_body.h"
#include "lib/http/detail/net.h"
#include "lib/http/detail/server_impl.h"
#include "lib/http/detail/session.h"
#include "lib/http/server.h"
#include "lib/strings/ascii.h"

namespace http::detail {
namespace {

using Clock = std::chrono::steady_clock;

// What a body read's timer needs when it goes off. Shared with the timer's
// handler, which may run after the read it was set for has ended.
struct BodyClock {
  tcp::socket* socket = nullptr;
  uint64_t read = 0;     // the read the timer is set for
  bool over = false;     // the body is read: a late handler does nothing
  bool expired = false;  // the body did not come in time
};

constexpr int kWhole = 0, kMore = 1, kGone = -1;

}  // namespace

int Session::ReadBody(RequestParser& parser, size_t framing_budget, bool keep) {
  const bool chunked = parser.chunked();
  const uint64_t declared = parser.content_length().value_or(0);
  if (!chunked && declared == 0) return kWhole;
  if (!chunked && declared > kBodyLimit) return 413;
  const unsigned version = parser.get().version();
  const bool wants_continue = strings::EqualsIgnoreCase(
      std::string_view(parser.get()[bhttp::field::expect].data(), parser.get()[bhttp::field::expect].size()),
      "100-continue");

  std::string& body = parser.get().body();
  ChunkedBody chunks(framing_budget, kBodyLimit);
  uint64_t left = declared;  // of a body with a declared length
  size_t reserved = 0;       // what the body holds of the server's room

  // The body's memory grows with the bytes that came, doubling, never past
  // what it may hold; the server's room for bodies bounds all of them.
  auto make_room = [&](size_t coming) {
    if (!keep || body.size() + coming <= body.capacity()) return true;
    const size_t need = body.size() + coming;
    const size_t most = std::max(need, chunked ? kBodyLimit : static_cast<size_t>(declared));
    const size_t want = std::min(std::max({need, 2 * body.capacity(), size_t{16384}}), most);
    if (want > reserved && !body_room_.Take(want - reserved)) return false;
    reserved = std::max(reserved, want);
    body.reserve(want);
    if (body.capacity() > reserved) {
      body_room_.Take(body.capacity() - reserved);  // the allocator's rounding: held all the same
      reserved = body.capacity();
    }
    return true;
  };
  // Reads what `in` holds of the body; kWhole, kMore or the status to refuse.
  auto take = [&](std::string_view in, size_t& used) -> int {
    if (!make_room(chunked ? in.size() : std::min<uint64_t>(in.size(), left))) return 503;
    if (!chunked) {
      used = static_cast<size_t>(std::min<uint64_t>(in.size(), left));
      if (keep) body.append(in.data(), used);
      left -= used;
      return left == 0 ? kWhole : kMore;
    }
    switch (chunks.Read(in, used, keep ? &body : nullptr)) {
      case ChunkedBody::Status::kMore: return kMore;
      case ChunkedBody::Status::kDone: return kWhole;
      case ChunkedBody::Status::kFramingTooLarge: return 431;
      case ChunkedBody::Status::kBodyTooLarge: return 413;
      case ChunkedBody::Status::kMalformed: break;
    }
    return 400;
  };

  // First what came with the head.
  if (buffer_.size() > 0) {
    size_t used = 0;
    const int status =
        take(std::string_view(static_cast<const char*>(buffer_.data().data()), buffer_.size()), used);
    buffer_.consume(used);
    if (status != kMore) return status;
  }
  if (wants_continue) {
    // The client waits for this before it sends the body.
    beast::error_code ec;
    WriteContinue(version, ec);
    if (ec) return kGone;
  }

  auto clock = std::make_shared<BodyClock>();
  clock->socket = &socket_;
  struct Over {
    BodyClock& clock;
    ~Over() { clock.over = true; }
  } over{*clock};
  asio::steady_timer timer(socket_.get_executor());
  const Clock::time_point end = Clock::now() + server_.body_time;
  char sink[16384];
  for (;;) {
    const uint64_t read = ++clock->read;
    timer.expires_at(std::min(Clock::now() + server_.body_idle, end));
    timer.async_wait([clock, read](const beast::error_code& ec) {
      if (ec || clock->over || clock->read != read) return;
      clock->expired = true;
      beast::error_code ignored;
      clock->socket->cancel(ignored);
    });
    const size_t room = chunked ? sizeof sink : static_cast<size_t>(std::min<uint64_t>(sizeof sink, left));
    beast::error_code ec;
    const size_t n = socket_.async_read_some(asio::buffer(sink, room), yield_[ec]);
    if (clock->expired) return 408;
    if (ec) return kGone;
    size_t used = 0;
    const int status = take(std::string_view(sink, n), used);
    if (status == kMore) continue;
    if (status == kWhole && used < n) {
      // The next request's first bytes.
      buffer_.commit(asio::buffer_copy(buffer_.prepare(n - used), asio::buffer(sink + used, n - used)));
    }
    return status;
  }
}

}  // namespace http::detail

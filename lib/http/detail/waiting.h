#pragma once

#include <cstdint>

#include "lib/http/detail/net.h"

namespace http::detail {

// A connection waiting for the first byte of its next request, in a session
// (with what has been read of that request) or parked without one. Its loop
// keeps these in the order they began to wait, so the front has waited
// longest.
struct Waiting : boost::intrusive::list_base_hook<boost::intrusive::link_mode<boost::intrusive::auto_unlink>> {
  tcp::socket* socket = nullptr;
  // What the session has read and parsed of its next request; none when
  // parked. The parser may have taken the request line out of the buffer.
  const beast::flat_buffer* buffer = nullptr;
  const bhttp::basic_parser<true>* parser = nullptr;
  uint64_t wait = 0;      // which of its loop's waits this is
  bool parking = false;   // asked to give up its session, or parked

  bool HoldsPartOfRequest() const { return buffer != nullptr && (buffer->size() > 0 || parser->got_some()); }
  bool NothingReceived() const {
    beast::error_code ec;
    return !HoldsPartOfRequest() && socket->available(ec) == 0 && !ec;
  }
};
using WaitingList = boost::intrusive::list<Waiting, boost::intrusive::constant_time_size<false>>;

}  // namespace http::detail

#pragma once

#include <string_view>

#include "lib/context/context.h"
#include "lib/http/request_tally.h"

namespace http {

// What a Context needs from the connection that carries its request: the
// request headers and the ways to wait for work. Implemented by the server's
// connection.
class Exchange {
 public:
  // A request header by name (case-insensitive); empty when absent.
  virtual std::string_view Header(std::string_view name) const = 0;
  // The address of the connection's other end, as text ("127.0.0.2"); empty
  // when it cannot be told.
  virtual std::string_view PeerAddress() const = 0;
  virtual void RunBlocking(void (*fn)(void*), void* arg) = 0;
  virtual void RunAsync(void (*start)(void*, context::Wake), void* arg) = 0;

  // Where the requests of this connection are counted; none: not counted.
  RequestTally* tally = nullptr;

 protected:
  ~Exchange() = default;
};

}  // namespace http

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lib/errors/error.h"
#include "lib/smtp/address.h"
#include "lib/smtp/reply.h"
#include "lib/smtp/smtp.h"

namespace smtp {

// One connection to an SMTP server, plain until StartTLS. Every operation
// blocks until it is done or its time limit from Options has passed, or the
// exchange's, counted from the start of Open; after a time-out or an error
// the connection is unusable.
class Connection {
 public:
  // Resolves the host and connects, within the connect limit.
  static errors::Result<std::unique_ptr<Connection>> Open(const HostPort& server, const Options& options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  errors::Result<> Send(std::string_view bytes);
  errors::Result<Reply> ReadReply();
  // The TLS handshake, with the server's certificate checked against the
  // system's trusted authorities and against `host` (name or IP address).
  errors::Result<> StartTLS(const std::string& host);
  bool IsTLS() const;

 private:
  struct State;
  explicit Connection(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace smtp

#pragma once

#include <memory>
#include <string>

#include "lib/errors/error.h"
#include "lib/smtp/address.h"
#include "lib/smtp/reply.h"
#include "lib/smtp/smtp.h"
#include "lib/smtp/task.h"

namespace smtp {

// One connection to an SMTP server on a loop, plain until StartTLS. Every
// operation is a coroutine on the loop's thread that ends when it is done or
// its time limit from Options has passed, or the exchange's, counted from the
// start of Open; after a time-out or an error the connection is unusable.
class Connection {
 public:
  // Resolves the host and connects, within the connect limit.
  static Task<errors::Result<std::unique_ptr<Connection>>> Open(Loop& loop, HostPort server, Options options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Task<errors::Result<>> Send(std::string bytes);
  Task<errors::Result<Reply>> ReadReply();
  // The TLS handshake, with the server's certificate checked against the
  // system's trusted authorities and against `host` (name or IP address).
  Task<errors::Result<>> StartTLS(std::string host);
  bool IsTLS() const;

 private:
  struct State;
  explicit Connection(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;  // shared with the handlers of its timer
};

}  // namespace smtp

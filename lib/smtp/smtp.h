#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"

// An SMTP client that sends one message per connection: plain TCP, upgraded
// with STARTTLS whenever the server offers it, then authentication through a
// pluggable mechanism.
namespace smtp {

// What the client knows of the server when authentication starts.
struct ServerInfo {
  std::string name;                     // the host as given in the address
  bool tls = false;                     // the connection is encrypted
  std::vector<std::string> mechanisms;  // as advertised after AUTH
};

struct AuthStart {
  std::string mechanism;
  std::optional<std::string> initialResponse;
};

// An authentication mechanism for one exchange.
class Auth {
 public:
  virtual ~Auth() = default;
  // Chooses the mechanism; a failure ends the exchange before AUTH is sent.
  virtual errors::Result<AuthStart> Start(const ServerInfo& server) = 0;
  // Answers a decoded challenge; `more` is false for the final success reply,
  // whose text is passed undecoded.
  virtual errors::Result<std::optional<std::string>> Next(std::string_view challenge, bool more) = 0;
};

struct Options {
  // Resolving the host and opening the TCP connection.
  std::chrono::milliseconds connectTimeout = std::chrono::seconds(10);
  // Each reply of the server (and the TLS handshake, and sending each command
  // or the message), measured from the moment the client starts waiting.
  std::chrono::milliseconds replyTimeout = std::chrono::seconds(30);
  // The whole exchange, from the start of the connect to the reply to QUIT,
  // on top of the limits above: whichever passes first ends the send.
  std::chrono::milliseconds exchangeTimeout = std::chrono::seconds(60);
};

struct Loop;  // the event loop under a MailLoop

// A thread of its own with one event loop that runs mail exchanges, any
// number at once: each waits on its server under its own time limits, and
// none holds a thread while it waits. Host names are looked up on threads of
// their own that the loop does not wait for past the connect limit; at most
// 8 of them run at once, and a send beyond them waits for one to end, within
// its connect limit. Addresses given as numbers need no lookup.
class MailLoop {
 public:
  MailLoop();
  // Waits for the exchanges still running, each within its exchange limit.
  ~MailLoop();
  MailLoop(const MailLoop&) = delete;
  MailLoop& operator=(const MailLoop&) = delete;

  using Done = std::function<void(errors::Result<>)>;
  // Starts the exchange that SendMail describes and returns at once, from any
  // thread; `done` gets its result on the loop's thread. `auth` must live
  // until then.
  void Send(std::string address, Auth& auth, std::string from, std::vector<std::string> to, std::string message,
            const Options& options, Done done);

 private:
  std::unique_ptr<Loop> loop_;
};

// Sends `message` from `from` to every address of `to` through the server at
// `address` ("host:port", or "[v6]:port"). Blocks until the exchange is over,
// on a MailLoop of its own: for tools and tests.
errors::Result<> SendMail(std::string_view address, Auth& auth, std::string_view from,
                          const std::vector<std::string>& to, std::string_view message,
                          const Options& options = {});

}  // namespace smtp

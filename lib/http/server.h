#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib/errors/error.h"
#include "lib/http/handler.h"
#include "lib/http/method.h"
#include "lib/http/request_tally.h"
#include "lib/http/static_files.h"
#include "lib/http/views.h"

namespace http {

struct Settings {
  std::shared_ptr<Views> views;  // may be empty: then Render fails
  ErrorHandler error_handler;    // empty: the error's status and text as plain text
  int io_threads = 0;            // 0: one per core
  int blocking_threads = 64;     // threads for Context::Blocking work
  // A request body must keep coming: one that brings no byte for
  // `body_idle`, or is not whole after `body_time`, is answered 408.
  std::chrono::milliseconds body_idle{10000};
  std::chrono::milliseconds body_time{60000};
  // The request bodies held in memory at once, all connections together; a
  // body that would take more is answered 503.
  size_t bodies_held_limit = 64 * 1024 * 1024;
  // Above 0, SIGTERM while serving stops the server gracefully: it accepts
  // no more connections, closes those idle between requests, answers every
  // request already under way (with "Connection: close"), and Serve returns
  // once the last connection is gone or this long after the signal, whatever
  // is left then being cut. 0 leaves SIGTERM to the system (it ends the
  // process at once).
  std::chrono::seconds stop_grace{0};
};

// Request-line and header bytes a request may use, and the body it may carry.
inline constexpr size_t kHeaderLimit = 4096;
inline constexpr size_t kBodyLimit = 4 * 1024 * 1024;
inline constexpr size_t kMaxConnections = 262144;
// The stack each connection's requests run on (handlers, rendering); blocking
// work runs on the blocking threads instead.
inline constexpr size_t kCoroutineStack = 256 * 1024;
// How often each loop looks for idle connections. One that has waited for
// its next request since before the last look (one to two periods) gives up
// its coroutine, stack and buffers until the client sends again. Short, so
// that a flood of connections that went quiet costs its stacks only briefly;
// a client that keeps sending never waits that long.
inline constexpr std::chrono::milliseconds kIdleSweep{250};

// The HTTP/1.1 server: a chain of routes and middleware tried in
// registration order, over keep-alive connections on IPv4.
class Server {
 public:
  // Loads the views at once; a failed load is printed as "views: <error>" on
  // standard output and the server goes on without the missing templates.
  explicit Server(Settings settings);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  void Add(Methods methods, std::string_view pattern, Handler handler);
  // GET and HEAD, one handler; HEAD responses carry no body.
  void Get(std::string_view pattern, Handler handler) { Add(kGetAndHead, pattern, std::move(handler)); }
  void All(std::string_view pattern, Handler handler) { Add(kAllMethods, pattern, std::move(handler)); }

  // Routes under a path prefix behind a middleware that sees every request
  // whose lowered path begins with the prefix.
  class Group {
   public:
    void Add(Methods methods, std::string_view pattern, Handler handler);
    void Get(std::string_view pattern, Handler handler) { Add(kGetAndHead, pattern, std::move(handler)); }
    void All(std::string_view pattern, Handler handler) { Add(kAllMethods, pattern, std::move(handler)); }

   private:
    friend class Server;
    Group(Server& server, std::string prefix) : server_(&server), prefix_(std::move(prefix)) {}
    Server* server_;
    std::string prefix_;
  };
  Group MakeGroup(std::string_view prefix, Handler middleware);

  // A middleware for every method and path.
  void Use(Handler middleware);
  // Files under `root` for GET and HEAD on every path below `prefix`; they do
  // not make other methods on those paths "not allowed".
  void Static(std::string_view prefix, std::string root, StaticOptions options = {});
  // Turns exceptions escaping from any part of a request's handling into the
  // request's error, so the process keeps serving.
  void UseRecovery();

  // How many times requests have sent blocking work (Context::Blocking) to
  // the blocking threads; work asked for from there runs in place and is
  // not counted.
  uint64_t BlockingHandOvers() const;
  // Requests answered 400, 408, 413, 431 or 503 because they could not be
  // read, or could not be read in time or in the memory left.
  uint64_t RefusedRequests() const;

  // The requests answered so far, summed over the I/O threads.
  RequestTotals Requests() const;

  // Binds ":port" or "host:port" (IPv4; an empty host is every address, an
  // empty port lets the system choose) and returns the bound port.
  errors::Result<uint16_t> Bind(std::string_view address);
  // Serves the bound address until Stop; returns an error that stopped it.
  errors::Result<> Serve();
  errors::Result<> Listen(std::string_view address);
  // Cuts every connection at once; Serve returns.
  void Stop();
  // The graceful stop SIGTERM starts (see Settings::stop_grace), from any
  // thread; `grace` bounds it.
  void Drain(std::chrono::milliseconds grace);

  struct Impl;  // opaque: keeps the networking library out of this header

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace http

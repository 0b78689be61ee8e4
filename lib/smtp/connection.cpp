#include "lib/smtp/connection.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <netdb.h>

#include <charconv>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "lib/smtp/exchange.h"

namespace smtp {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

namespace {

// Longest reply line we wait for, and most lines in one reply: a server that
// sends more is broken or hostile, and must not make us buffer without end.
constexpr size_t kMaxLine = 8192;
constexpr size_t kMaxLines = 256;

std::string Seconds(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

// Resumes a coroutine on the loop once, for the first of two events: Fire,
// from any thread, or the deadline. Whoever fires it does so under the lock
// of the place it was registered in, which the coroutine leaves under that
// lock before it goes on: so the loop still runs when it is fired.
class Wakeup : public std::enable_shared_from_this<Wakeup> {
 public:
  explicit Wakeup(asio::io_context& io) : io_(io), timer_(io) {}

  void Fire() {
    asio::post(io_, [self = shared_from_this()] { self->End(true); });
  }
  // Called from await_suspend, on the loop's thread.
  void Wait(std::coroutine_handle<> waiting, Clock::time_point deadline) {
    waiting_ = waiting;
    timer_.expires_at(deadline);
    timer_.async_wait([self = shared_from_this()](const error_code& ec) {
      if (!ec) self->End(false);
    });
  }
  bool Fired() const { return fired_; }

  bool handed = false;  // a lookup place was handed to it; guarded by the gate's lock

 private:
  void End(bool fired) {
    if (over_) return;
    over_ = true;
    fired_ = fired;
    timer_.cancel();
    waiting_.resume();
  }

  asio::io_context& io_;
  asio::steady_timer timer_;
  std::coroutine_handle<> waiting_;
  bool over_ = false;
  bool fired_ = false;
};

// A lookup that hangs outlives its send (see Resolve), so under a flood of
// sends to a dead resolver their threads would pile up: this many run at
// once for a loop, and the sends beyond them wait their turn, each within
// its connect limit.
constexpr int kMaxLookupsInFlight = 8;

}  // namespace

// The lookup threads of one loop and the sends waiting for one to end.
// Shared with the threads, which may outlive the loop.
struct LookupGate {
  std::mutex mutex;
  int inFlight = 0;
  std::list<std::shared_ptr<Wakeup>> waiting;

  // With the lock held: the place goes to the longest waiting send, if any.
  void Release() {
    if (waiting.empty()) {
      --inFlight;
      return;
    }
    std::shared_ptr<Wakeup> next = std::move(waiting.front());
    waiting.pop_front();
    next->handed = true;
    next->Fire();
  }
};

struct Loop {
  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> running{io.get_executor()};
  std::shared_ptr<LookupGate> lookups = std::make_shared<LookupGate>();
  std::thread thread;
};

namespace {

// One place among the lookup threads, held until dropped.
class LookupPlace {
 public:
  explicit LookupPlace(std::shared_ptr<LookupGate> gate) : gate_(std::move(gate)) {}
  LookupPlace(LookupPlace&&) noexcept = default;
  LookupPlace& operator=(LookupPlace&&) = delete;
  ~LookupPlace() {
    if (!gate_) return;
    std::lock_guard lock(gate_->mutex);
    gate_->Release();
  }

 private:
  std::shared_ptr<LookupGate> gate_;
};

// co_await: true once a place among the lookup threads is taken, false when
// the deadline comes first.
class EnterGate {
 public:
  EnterGate(asio::io_context& io, std::shared_ptr<LookupGate> gate, Clock::time_point deadline)
      : io_(io), gate_(std::move(gate)), deadline_(deadline) {}

  bool await_ready() {
    std::lock_guard lock(gate_->mutex);
    return entered_ = TakeFree();
  }
  bool await_suspend(std::coroutine_handle<> waiting) {
    wakeup_ = std::make_shared<Wakeup>(io_);
    {
      std::lock_guard lock(gate_->mutex);
      if ((entered_ = TakeFree())) return false;
      queued_ = gate_->waiting.insert(gate_->waiting.end(), wakeup_);
    }
    wakeup_->Wait(waiting, deadline_);
    return true;
  }
  bool await_resume() {
    if (entered_ || wakeup_->Fired()) return true;
    std::lock_guard lock(gate_->mutex);
    if (wakeup_->handed) {
      gate_->Release();  // handed over just as the time ran out
    } else {
      gate_->waiting.erase(queued_);
    }
    return false;
  }

 private:
  bool TakeFree() {
    if (gate_->inFlight >= kMaxLookupsInFlight) return false;
    ++gate_->inFlight;
    return true;
  }

  asio::io_context& io_;
  std::shared_ptr<LookupGate> gate_;
  Clock::time_point deadline_;
  std::shared_ptr<Wakeup> wakeup_;
  std::list<std::shared_ptr<Wakeup>>::iterator queued_;
  bool entered_ = false;
};

// A host lookup on a thread of its own, and the send waiting for it, if one
// still does.
struct Lookup {
  std::mutex mutex;
  bool done = false;
  int status = 0;
  addrinfo* list = nullptr;
  std::shared_ptr<Wakeup> waiter;  // fired under the lock
  ~Lookup() {
    if (list) freeaddrinfo(list);
  }
};

// co_await: true once the lookup is done, false when the deadline comes
// first; the lookup's thread then tells no one when it ends.
class AwaitLookup {
 public:
  AwaitLookup(asio::io_context& io, std::shared_ptr<Lookup> lookup, Clock::time_point deadline)
      : io_(io), lookup_(std::move(lookup)), deadline_(deadline) {}

  bool await_ready() {
    std::lock_guard lock(lookup_->mutex);
    return lookup_->done;
  }
  bool await_suspend(std::coroutine_handle<> waiting) {
    auto wakeup = std::make_shared<Wakeup>(io_);
    {
      std::lock_guard lock(lookup_->mutex);
      if (lookup_->done) return false;
      lookup_->waiter = wakeup;
    }
    wakeup->Wait(waiting, deadline_);
    return true;
  }
  bool await_resume() {
    std::lock_guard lock(lookup_->mutex);
    lookup_->waiter = nullptr;
    return lookup_->done;
  }

 private:
  asio::io_context& io_;
  std::shared_ptr<Lookup> lookup_;
  Clock::time_point deadline_;
};

// The endpoint of an IP address and a port in digits, which need no lookup.
std::optional<tcp::endpoint> NumericEndpoint(const HostPort& server) {
  error_code ec;
  asio::ip::address address = asio::ip::make_address(server.host, ec);
  if (ec) return std::nullopt;
  unsigned port = 0;
  const char* end = server.port.data() + server.port.size();
  auto parsed = std::from_chars(server.port.data(), end, port);
  if (parsed.ec != std::errc() || parsed.ptr != end || port > 65535) return std::nullopt;
  return tcp::endpoint(address, static_cast<uint16_t>(port));
}

// getaddrinfo cannot be interrupted, so it runs on a thread of its own that
// we stop waiting for at the deadline; the thread then cleans up after itself
// and gives its place back. `timedOut` is the error for a lookup that is not
// done by the deadline.
Task<errors::Result<std::vector<tcp::endpoint>>> Resolve(Loop& loop, HostPort server, Clock::time_point deadline,
                                                         errors::Error timedOut) {
  if (auto numeric = NumericEndpoint(server)) co_return std::vector<tcp::endpoint>{*numeric};
  if (!co_await EnterGate(loop.io, loop.lookups, deadline)) co_return errors::Fail(timedOut);
  LookupPlace place(loop.lookups);
  auto lookup = std::make_shared<Lookup>();
  std::optional<errors::Error> notStarted;
  try {
    std::thread([lookup, place = std::move(place), host = server.host, port = server.port] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* list = nullptr;
      int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
      std::lock_guard lock(lookup->mutex);
      lookup->status = status;
      lookup->list = list;
      lookup->done = true;
      if (lookup->waiter) lookup->waiter->Fire();
    }).detach();
  } catch (const std::system_error& e) {
    notStarted = errors::New("smtp: resolving " + server.host + ": cannot start the lookup: " + e.what());
  }
  if (notStarted) co_return errors::Fail(*notStarted);

  if (!co_await AwaitLookup(loop.io, lookup, deadline)) co_return errors::Fail(timedOut);
  std::lock_guard lock(lookup->mutex);
  if (lookup->status != 0) {
    co_return errors::Fail(errors::New("smtp: resolving " + server.host + ": " + gai_strerror(lookup->status)));
  }
  std::vector<tcp::endpoint> endpoints;
  for (addrinfo* a = lookup->list; a; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    tcp::endpoint endpoint;
    std::memcpy(endpoint.data(), a->ai_addr, a->ai_addrlen);
    endpoints.push_back(endpoint);
  }
  if (endpoints.empty()) co_return errors::Fail(errors::New("smtp: resolving " + server.host + ": no address"));
  co_return endpoints;
}

// When a wait must end, and whether it is the whole exchange's limit (rather
// than the step's own) that ends it.
struct Deadline {
  Clock::time_point at;
  bool isExchange = false;
};

// A coroutine that nobody awaits: it runs from its start and frees itself at
// its end.
struct Detached {
  struct promise_type {
    Detached get_return_object() noexcept { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
};

// Runs one exchange to its end and hands its result to `done`; an exception
// (out of memory, TLS that cannot be set up) fails the send instead of
// escaping into the loop.
Detached Run(Task<errors::Result<>> exchange, MailLoop::Done done) {
  errors::Result<> result;
  try {
    result = co_await std::move(exchange);
  } catch (const std::exception& e) {
    result = errors::Fail(errors::New(std::string("smtp: ") + e.what()));
  }
  done(std::move(result));
}

}  // namespace

struct Connection::State : std::enable_shared_from_this<State> {
  explicit State(asio::io_context& io) : socket(io), timer(io) {}

  Options options;
  Clock::time_point exchangeDeadline;
  tcp::socket socket;
  asio::steady_timer timer;  // closes the socket when a wait runs out of time
  uint64_t waits = 0;        // numbers the waits: the timer of an earlier one does nothing
  bool expired = false;
  std::optional<ssl::context> tlsContext;
  std::optional<ssl::stream<tcp::socket&>> tls;
  std::string input;  // received bytes not yet taken as reply lines

  // co_await gives the error code of one operation, which `start(handler)`
  // begins; at the deadline the socket is closed, which aborts the operation,
  // and the code is timed_out.
  template <class Start>
  class Within {
   public:
    Within(State& state, Clock::time_point deadline, Start start)
        : state_(state), deadline_(deadline), start_(std::move(start)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
      state_.Arm(deadline_);
      start_([this, waiting](const error_code& ec, auto&&...) {
        result_ = ec;
        waiting.resume();
      });
    }
    error_code await_resume() {
      ++state_.waits;
      state_.timer.cancel();
      return state_.expired ? error_code(asio::error::timed_out) : result_;
    }

   private:
    State& state_;
    Clock::time_point deadline_;
    Start start_;
    error_code result_;
  };

  template <class Start>
  Within<Start> Wait(const Deadline& deadline, Start start) {
    return Within<Start>(*this, deadline.at, std::move(start));
  }

  void Arm(Clock::time_point at) {
    timer.expires_at(at);
    timer.async_wait([self = shared_from_this(), wait = ++waits](const error_code& ec) {
      if (ec || wait != self->waits) return;
      self->expired = true;
      error_code ignored;
      self->socket.close(ignored);
    });
  }

  // Begins an operation on the connection as it stands, plain or TLS.
  template <class F>
  void WithStream(F&& f) {
    if (tls) {
      f(*tls);
    } else {
      f(socket);
    }
  }

  // The earlier of the step's own limit, from now, and the exchange's.
  Deadline StepDeadline(std::chrono::milliseconds limit) const {
    auto step = Clock::now() + limit;
    if (exchangeDeadline <= step) return {exchangeDeadline, true};
    return {step, false};
  }
  Deadline ReplyDeadline() const { return StepDeadline(options.replyTimeout); }

  // The error of a wait that reached `deadline`; `step` tells of the step's
  // own limit.
  errors::Error TimedOut(const Deadline& deadline, std::string step) const {
    if (deadline.isExchange) {
      return errors::New("smtp: the exchange with the server did not finish within " +
                         Seconds(options.exchangeTimeout));
    }
    return errors::New(std::move(step));
  }
};

Connection::Connection(std::shared_ptr<State> state) : state_(std::move(state)) {}
Connection::~Connection() = default;

Task<errors::Result<std::unique_ptr<Connection>>> Connection::Open(Loop& loop, HostPort server, Options options) {
  auto state = std::make_shared<State>(loop.io);
  state->options = options;
  state->exchangeDeadline = Clock::now() + options.exchangeTimeout;
  std::string where = server.host + " port " + server.port;
  Deadline deadline = state->StepDeadline(options.connectTimeout);

  errors::Error resolveTimedOut = state->TimedOut(
      deadline, "smtp: resolving " + server.host + " timed out after " + Seconds(options.connectTimeout));
  auto endpoints = co_await Resolve(loop, server, deadline.at, resolveTimedOut);
  if (!endpoints) co_return errors::Fail(endpoints.error());

  error_code ec = co_await state->Wait(deadline, [&](auto handler) {
    asio::async_connect(state->socket, *endpoints, std::move(handler));
  });
  if (ec == asio::error::timed_out) {
    co_return errors::Fail(state->TimedOut(
        deadline, "smtp: connecting to " + where + " timed out after " + Seconds(options.connectTimeout)));
  }
  if (ec) co_return errors::Fail(errors::New("smtp: connecting to " + where + ": " + ec.message()));
  co_return std::unique_ptr<Connection>(new Connection(std::move(state)));
}

Task<errors::Result<>> Connection::Send(std::string bytes) {
  State& s = *state_;
  Deadline deadline = s.ReplyDeadline();
  error_code ec = co_await s.Wait(deadline, [&](auto handler) {
    s.WithStream([&](auto& stream) { asio::async_write(stream, asio::buffer(bytes), std::move(handler)); });
  });
  if (ec == asio::error::timed_out) {
    co_return errors::Fail(
        s.TimedOut(deadline, "smtp: sending to the server timed out after " + Seconds(s.options.replyTimeout)));
  }
  if (ec) co_return errors::Fail(errors::New("smtp: sending to the server: " + ec.message()));
  co_return {};
}

Task<errors::Result<Reply>> Connection::ReadReply() {
  State& s = *state_;
  Deadline deadline = s.ReplyDeadline();
  ReplyReader reader;
  for (size_t lines = 0;;) {
    size_t end = s.input.find('\n');
    if (end == std::string::npos) {
      error_code ec = co_await s.Wait(deadline, [&](auto handler) {
        s.WithStream([&](auto& stream) {
          asio::async_read_until(stream, asio::dynamic_buffer(s.input, kMaxLine), '\n', std::move(handler));
        });
      });
      if (ec == asio::error::timed_out) {
        co_return errors::Fail(
            s.TimedOut(deadline, "smtp: no reply from the server within " + Seconds(s.options.replyTimeout)));
      }
      if (ec == asio::error::not_found) co_return errors::Fail(errors::New("smtp: reply line too long"));
      if (ec == asio::error::eof || ec == ssl::error::stream_truncated) {
        co_return errors::Fail(errors::New("smtp: the server closed the connection"));
      }
      if (ec) co_return errors::Fail(errors::New("smtp: reading from the server: " + ec.message()));
      continue;
    }
    std::string_view line(s.input.data(), end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto complete = reader.Feed(line);
    s.input.erase(0, end + 1);
    if (!complete) co_return errors::Fail(complete.error());
    if (*complete) co_return reader.Take();
    if (++lines == kMaxLines) co_return errors::Fail(errors::New("smtp: reply has too many lines"));
  }
}

Task<errors::Result<>> Connection::StartTLS(std::string host) {
  State& s = *state_;
  auto fail = [&](const std::string& why) {
    return errors::Fail(errors::New("smtp: TLS with " + host + ": " + why));
  };
  s.tlsContext.emplace(ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(s.tlsContext->native_handle(), TLS1_2_VERSION);
  error_code ec;
  // OpenSSL's default places, which SSL_CERT_FILE and SSL_CERT_DIR override.
  s.tlsContext->set_default_verify_paths(ec);
  if (ec) co_return fail("loading the trusted certificates: " + ec.message());
  s.tlsContext->set_verify_mode(ssl::verify_peer);

  s.tls.emplace(s.socket, *s.tlsContext);
  SSL* session = s.tls->native_handle();
  X509_VERIFY_PARAM* param = SSL_get0_param(session);
  error_code notAddress;
  asio::ip::make_address(host, notAddress);
  if (!notAddress) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) co_return fail("cannot check the certificate's address");
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1 ||
        SSL_set_tlsext_host_name(session, host.c_str()) != 1) {
      co_return fail("cannot check the certificate's name");
    }
  }
  // Whatever arrived after the STARTTLS reply came unprotected: drop it.
  s.input.clear();

  Deadline deadline = s.ReplyDeadline();
  ec = co_await s.Wait(deadline, [&](auto handler) {
    s.tls->async_handshake(ssl::stream_base::client, std::move(handler));
  });
  if (ec == asio::error::timed_out) {
    if (deadline.isExchange) co_return errors::Fail(s.TimedOut(deadline, ""));
    co_return fail("handshake timed out after " + Seconds(s.options.replyTimeout));
  }
  if (ec) {
    long verify = SSL_get_verify_result(session);
    if (verify != X509_V_OK) {
      co_return fail("certificate not accepted: " + std::string(X509_verify_cert_error_string(verify)));
    }
    co_return fail("handshake failed: " + ec.message());
  }
  co_return {};
}

bool Connection::IsTLS() const { return state_->tls.has_value(); }

MailLoop::MailLoop() : loop_(std::make_unique<Loop>()) {
  loop_->thread = std::thread([&io = loop_->io] { io.run(); });
}

MailLoop::~MailLoop() {
  loop_->running.reset();
  loop_->thread.join();
}

void MailLoop::Send(std::string address, Auth& auth, std::string from, std::vector<std::string> to,
                    std::string message, const Options& options, Done done) {
  asio::post(loop_->io, [&loop = *loop_, &auth, address = std::move(address), from = std::move(from),
                         to = std::move(to), message = std::move(message), options, done = std::move(done)]() mutable {
    Run(Exchange(loop, std::move(address), auth, std::move(from), std::move(to), std::move(message), options),
        std::move(done));
  });
}

}  // namespace smtp

#include "lib/smtp/connection.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace smtp {
namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

// Longest reply line we wait for, and most lines in one reply: a server that
// sends more is broken or hostile, and must not make us buffer without end.
constexpr size_t kMaxLine = 8192;
constexpr size_t kMaxLines = 256;

std::string Seconds(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

// A lookup that hangs outlives its send (see Resolve), so under a flood of
// sends to a dead resolver their threads would pile up; this many may run
// at once in the process, and a send beyond them fails at once.
constexpr int kMaxLookupsInFlight = 8;

// One of those places, held until dropped.
class LookupSlot {
 public:
  LookupSlot() = default;
  LookupSlot(const LookupSlot&) = delete;
  LookupSlot& operator=(const LookupSlot&) = delete;
  ~LookupSlot() {
    if (held_) InFlight().fetch_sub(1);
  }

  bool Take() {
    int count = InFlight().load();
    do {
      if (count >= kMaxLookupsInFlight) return false;
    } while (!InFlight().compare_exchange_weak(count, count + 1));
    held_ = true;
    return true;
  }

 private:
  // Shared by every send in the process, as the threads it counts are.
  static std::atomic<int>& InFlight() {
    static std::atomic<int> count{0};
    return count;
  }
  bool held_ = false;
};

// getaddrinfo cannot be interrupted, so it runs on a thread of its own that
// we stop waiting for at the deadline; the thread then cleans up after itself
// and gives its slot back. `timedOut` makes the error for a lookup that is
// not done by the deadline.
template <class TimedOut>
errors::Result<std::vector<tcp::endpoint>> Resolve(const HostPort& server, Clock::time_point deadline,
                                                   TimedOut timedOut) {
  struct Lookup {
    LookupSlot slot;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int status = 0;
    addrinfo* list = nullptr;
    ~Lookup() {
      if (list) freeaddrinfo(list);
    }
  };
  auto lookup = std::make_shared<Lookup>();
  if (!lookup->slot.Take()) return errors::Fail(errors::New("smtp: too many host lookups in flight"));
  try {
    std::thread([lookup, host = server.host, port = server.port] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* list = nullptr;
      int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
      std::lock_guard lock(lookup->mutex);
      lookup->status = status;
      lookup->list = list;
      lookup->done = true;
      lookup->finished.notify_one();
    }).detach();
  } catch (const std::system_error& e) {
    return errors::Fail(errors::New("smtp: resolving " + server.host + ": cannot start the lookup: " + e.what()));
  }

  std::unique_lock lock(lookup->mutex);
  if (!lookup->finished.wait_until(lock, deadline, [&] { return lookup->done; })) return errors::Fail(timedOut());
  if (lookup->status != 0) {
    return errors::Fail(errors::New("smtp: resolving " + server.host + ": " + gai_strerror(lookup->status)));
  }
  std::vector<tcp::endpoint> endpoints;
  for (addrinfo* a = lookup->list; a; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    tcp::endpoint endpoint;
    std::memcpy(endpoint.data(), a->ai_addr, a->ai_addrlen);
    endpoints.push_back(endpoint);
  }
  if (endpoints.empty()) return errors::Fail(errors::New("smtp: resolving " + server.host + ": no address"));
  return endpoints;
}

// When a wait must end, and whether it is the whole exchange's limit (rather
// than the step's own) that ends it.
struct Deadline {
  Clock::time_point at;
  bool isExchange = false;
};

}  // namespace

struct Connection::State {
  Options options;
  Clock::time_point exchangeDeadline;
  asio::io_context io{1};
  tcp::socket socket{io};
  std::optional<ssl::context> tlsContext;
  std::optional<ssl::stream<tcp::socket&>> tls;
  std::string input;  // received bytes not yet taken as reply lines

  // Runs one asynchronous operation to completion, or until `deadline`, when
  // the socket is closed (which aborts the operation) and timed_out returned.
  // `start` gets a completion callback taking the operation's error code.
  template <class Start>
  error_code Run(Deadline deadline, Start start) {
    error_code result;
    bool done = false;
    start([&result, &done](const error_code& ec) {
      result = ec;
      done = true;
    });
    io.restart();
    while (!done && io.run_one_until(deadline.at) > 0) {
    }
    if (done) return result;
    error_code ignored;
    socket.close(ignored);
    io.restart();
    io.run();
    return asio::error::timed_out;
  }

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

Connection::Connection(std::unique_ptr<State> state) : state_(std::move(state)) {}
Connection::~Connection() = default;

errors::Result<std::unique_ptr<Connection>> Connection::Open(const HostPort& server, const Options& options) {
  auto state = std::make_unique<State>();
  state->options = options;
  state->exchangeDeadline = Clock::now() + options.exchangeTimeout;
  std::string where = server.host + " port " + server.port;
  auto deadline = state->StepDeadline(options.connectTimeout);

  auto endpoints = Resolve(server, deadline.at, [&] {
    return state->TimedOut(deadline,
                           "smtp: resolving " + server.host + " timed out after " + Seconds(options.connectTimeout));
  });
  if (!endpoints) return errors::Fail(endpoints.error());

  error_code ec = state->Run(deadline, [&](auto done) {
    asio::async_connect(state->socket, *endpoints, [done](const error_code& e, const tcp::endpoint&) { done(e); });
  });
  if (ec == asio::error::timed_out) {
    return errors::Fail(state->TimedOut(
        deadline, "smtp: connecting to " + where + " timed out after " + Seconds(options.connectTimeout)));
  }
  if (ec) return errors::Fail(errors::New("smtp: connecting to " + where + ": " + ec.message()));
  return std::unique_ptr<Connection>(new Connection(std::move(state)));
}

errors::Result<> Connection::Send(std::string_view bytes) {
  State& s = *state_;
  auto deadline = s.ReplyDeadline();
  error_code ec = s.Run(deadline, [&](auto done) {
    s.WithStream([&](auto& stream) {
      asio::async_write(stream, asio::buffer(bytes.data(), bytes.size()), [done](const error_code& e, size_t) { done(e); });
    });
  });
  if (ec == asio::error::timed_out) {
    return errors::Fail(
        s.TimedOut(deadline, "smtp: sending to the server timed out after " + Seconds(s.options.replyTimeout)));
  }
  if (ec) return errors::Fail(errors::New("smtp: sending to the server: " + ec.message()));
  return {};
}

errors::Result<Reply> Connection::ReadReply() {
  State& s = *state_;
  auto deadline = s.ReplyDeadline();
  ReplyReader reader;
  for (size_t lines = 0;;) {
    size_t end = s.input.find('\n');
    if (end == std::string::npos) {
      error_code ec = s.Run(deadline, [&](auto done) {
        s.WithStream([&](auto& stream) {
          asio::async_read_until(stream, asio::dynamic_buffer(s.input, kMaxLine), '\n',
                                 [done](const error_code& e, size_t) { done(e); });
        });
      });
      if (ec == asio::error::timed_out) {
        return errors::Fail(
            s.TimedOut(deadline, "smtp: no reply from the server within " + Seconds(s.options.replyTimeout)));
      }
      if (ec == asio::error::not_found) return errors::Fail(errors::New("smtp: reply line too long"));
      if (ec == asio::error::eof || ec == ssl::error::stream_truncated) {
        return errors::Fail(errors::New("smtp: the server closed the connection"));
      }
      if (ec) return errors::Fail(errors::New("smtp: reading from the server: " + ec.message()));
      continue;
    }
    std::string_view line(s.input.data(), end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto complete = reader.Feed(line);
    s.input.erase(0, end + 1);
    if (!complete) return errors::Fail(complete.error());
    if (*complete) return reader.Take();
    if (++lines == kMaxLines) return errors::Fail(errors::New("smtp: reply has too many lines"));
  }
}

errors::Result<> Connection::StartTLS(const std::string& host) {
  State& s = *state_;
  auto fail = [&](const std::string& why) {
    return errors::Fail(errors::New("smtp: TLS with " + host + ": " + why));
  };
  s.tlsContext.emplace(ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(s.tlsContext->native_handle(), TLS1_2_VERSION);
  error_code ec;
  // OpenSSL's default places, which SSL_CERT_FILE and SSL_CERT_DIR override.
  s.tlsContext->set_default_verify_paths(ec);
  if (ec) return fail("loading the trusted certificates: " + ec.message());
  s.tlsContext->set_verify_mode(ssl::verify_peer);

  s.tls.emplace(s.socket, *s.tlsContext);
  SSL* session = s.tls->native_handle();
  X509_VERIFY_PARAM* param = SSL_get0_param(session);
  error_code notAddress;
  asio::ip::make_address(host, notAddress);
  if (!notAddress) {
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) != 1) return fail("cannot check the certificate's address");
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1 ||
        SSL_set_tlsext_host_name(session, host.c_str()) != 1) {
      return fail("cannot check the certificate's name");
    }
  }
  // Whatever arrived after the STARTTLS reply came unprotected: drop it.
  s.input.clear();

  auto deadline = s.ReplyDeadline();
  ec = s.Run(deadline, [&](auto done) {
    s.tls->async_handshake(ssl::stream_base::client, [done](const error_code& e) { done(e); });
  });
  if (ec == asio::error::timed_out) {
    if (deadline.isExchange) return errors::Fail(s.TimedOut(deadline, ""));
    return fail("handshake timed out after " + Seconds(s.options.replyTimeout));
  }
  if (ec) {
    long verify = SSL_get_verify_result(session);
    if (verify != X509_V_OK) return fail("certificate not accepted: " + std::string(X509_verify_cert_error_string(verify)));
    return fail("handshake failed: " + ec.message());
  }
  return {};
}

bool Connection::IsTLS() const { return state_->tls.has_value(); }

}  // namespace smtp

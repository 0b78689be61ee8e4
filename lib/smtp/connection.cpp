#include "lib/smtp/connection.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <optional>
#include <utility>

#include "lib/smtp/detail/loop.h"
#include "lib/smtp/detail/net.h"
#include "lib/smtp/detail/resolve.h"

namespace smtp {

namespace ssl = asio::ssl;

namespace {

// Longest reply line we wait for, and most lines in one reply: a server that
// sends more is broken or hostile, and must not make us buffer without end.
constexpr size_t kMaxLine = 8192;
constexpr size_t kMaxLines = 256;

std::string Seconds(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

// When a wait must end, and whether it is the whole exchange's limit (rather
// than the step's own) that ends it.
struct Deadline {
  Clock::time_point at;
  bool isExchange = false;
};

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
  auto endpoints = co_await detail::Resolve(loop, server, deadline.at, resolveTimedOut);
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

}  // namespace smtp

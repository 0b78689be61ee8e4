#include "lib/http/detail/acceptor.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "lib/files/unique_fd.h"
#include "lib/http/detail/loop.h"
#include "lib/http/detail/net.h"
#include "lib/http/detail/server_impl.h"

namespace http {
namespace detail {

errors::Result<std::unique_ptr<tcp::acceptor>> OpenAcceptor(asio::io_context& io, std::string_view address) {
  size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) {
    return errors::Fail(errors::New("listen tcp4: address " + std::string(address) + ": missing port in address"));
  }
  std::string_view host = address.substr(0, colon);
  std::string_view port_text = address.substr(colon + 1);
  unsigned port = 0;
  if (!port_text.empty()) {
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    if (ec != std::errc() || end != port_text.data() + port_text.size() || port > 65535) {
      return errors::Fail(errors::New("listen tcp4: lookup port " + std::string(port_text) + ": invalid port"));
    }
  }
  beast::error_code ec;
  asio::ip::address_v4 ip = asio::ip::address_v4::any();
  if (!host.empty()) {
    ip = asio::ip::make_address_v4(std::string(host), ec);
    if (ec) return errors::Fail(errors::New("listen tcp4: address " + std::string(address) + ": " + ec.message()));
  }
  auto acceptor = std::make_unique<tcp::acceptor>(io);
  tcp::endpoint endpoint(ip, static_cast<uint16_t>(port));
  auto fail = [&](std::string_view what) {
    return errors::Fail(errors::New("listen tcp4 " + std::string(address) + ": " + std::string(what) + ": " +
                                    ec.message()));
  };
  if (acceptor->open(endpoint.protocol(), ec); ec) return fail("socket");
  if (acceptor->set_option(asio::socket_base::reuse_address(true), ec); ec) return fail("setsockopt");
  if (acceptor->bind(endpoint, ec); ec) return fail("bind");
  if (acceptor->listen(asio::socket_base::max_listen_connections, ec); ec) return fail("listen");
  return acceptor;
}

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace detail

namespace {

bool OutOfDescriptors(const beast::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system;
}

// Whether the process could still open one more descriptor, as a request's
// own work (a static file, a database or mail connection) may need.
bool DescriptorLeft(int any_open_descriptor) {
  files::UniqueFd spare(::fcntl(any_open_descriptor, F_DUPFD_CLOEXEC, 0));
  return spare.valid() || (errno != EMFILE && errno != ENFILE);
}

}  // namespace

using detail::Loop;

size_t Server::Impl::MakeRoom(asio::yield_context yield) {
  size_t closed = 0;
  for (auto& loop : loops) {
    asio::async_initiate<asio::yield_context, void()>(
        [&](auto handler) {
          asio::post(loop->io, [&, handler = std::move(handler)]() mutable {
            // A read may have taken bytes from the socket without handing
            // them over yet; it is queued, and has run when this is looked
            // at again after everything queued now.
            asio::post(loop->io, [&, pick = loop->LongestWaiting(), handler = std::move(handler)]() mutable {
              if (loop->Close(pick)) ++closed;
              auto executor = asio::get_associated_executor(handler);
              asio::post(executor, std::move(handler));
            });
          });
        },
        yield);
  }
  return closed;
}

void Server::Impl::Accept(asio::yield_context yield) {
  // Every loop keeps running while the acceptor may still ask it for room.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> reachable;
  for (auto& loop : loops) reachable.push_back(asio::make_work_guard(loop->io));
  // Out of memory, or a connection that failed while being accepted: pause
  // instead of spinning on an error that repeats at once.
  auto pause = [&] {
    beast::error_code ignored;
    asio::steady_timer timer(loops.front()->io, std::chrono::milliseconds(20));
    timer.async_wait(yield[ignored]);
  };
  for (size_t next = 0; !stopping.load(); next = (next + 1) % loops.size()) {
    Loop& loop = *loops[next];
    try {
      beast::error_code ec;
      tcp::socket socket(loop.io);
      acceptor->async_accept(socket, yield[ec]);
      if (ec == asio::error::operation_aborted) return;
      // Out of descriptors: connections that wait idle give way to new
      // clients. Only when none waits is there nothing to do but pause.
      if (OutOfDescriptors(ec)) {
        if (MakeRoom(yield) == 0) pause();
        continue;
      }
      if (ec) {
        pause();
        continue;
      }
      // The new client's requests may need a descriptor of their own.
      if (!DescriptorLeft(acceptor->native_handle())) MakeRoom(yield);
      if (connections.fetch_add(1, std::memory_order_relaxed) >= kMaxConnections) {
        connections.fetch_sub(1, std::memory_order_relaxed);
        continue;  // the socket closes as it goes out of scope
      }
      StartSession(loop, std::move(socket));
    } catch (const std::exception&) {
      pause();
    }
  }
}

}  // namespace http

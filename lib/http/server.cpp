#include "lib/http/server.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lib/http/detail/acceptor.h"
#include "lib/http/detail/loop.h"
#include "lib/http/detail/net.h"
#include "lib/http/detail/server_impl.h"
#include "lib/http/static_files.h"

namespace http {

namespace {

// The cores this process may run on (its affinity mask, not the machine's).
int UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

Server::Impl::Impl(Settings settings)
    : body_idle(settings.body_idle), body_time(settings.body_time), bodies_held_limit(settings.bodies_held_limit) {
  pipeline.views = std::move(settings.views);
  pipeline.error_handler = std::move(settings.error_handler);
  stop_grace = settings.stop_grace;
  int threads = settings.io_threads > 0 ? settings.io_threads : UsableCores();
  for (int i = 0; i < threads; ++i) {
    loops.push_back(std::make_unique<detail::Loop>());
    // Makes the loop's reactor (its descriptors) now rather than on its
    // first connection, when descriptors may have run out.
    tcp::socket warm_up(loops.back()->io);
  }
  blocking_pool = std::make_unique<asio::thread_pool>(std::max(1, settings.blocking_threads));
}

Server::Server(Settings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {
  if (impl_->pipeline.views) {
    if (auto loaded = impl_->pipeline.views->Load(); !loaded) {
      std::string line = "views: " + loaded.error().Message() + "\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    }
  }
}

Server::~Server() {
  Stop();
  impl_->blocking_pool->join();
}

void Server::Add(Methods methods, std::string_view pattern, Handler handler) {
  impl_->pipeline.chain.AddRoute(methods, pattern, std::move(handler));
}

void Server::Group::Add(Methods methods, std::string_view pattern, Handler handler) {
  server_->Add(methods, prefix_ + std::string(pattern), std::move(handler));
}

Server::Group Server::MakeGroup(std::string_view prefix, Handler middleware) {
  impl_->pipeline.chain.AddPrefix(kAllMethods, prefix, true, std::move(middleware));
  return Group(*this, std::string(prefix));
}

void Server::Use(Handler middleware) {
  impl_->pipeline.chain.AddPrefix(kAllMethods, "", true, std::move(middleware));
}

// The static files match every path, so they do not count as a route when the
// end of the chain picks 404 or 405: POST on a path no route has is not found.
void Server::Static(std::string_view prefix, std::string root, StaticOptions options) {
  impl_->pipeline.chain.AddPrefix(kGetAndHead, prefix, true,
                                  StaticFiles(std::string(prefix), std::move(root), options));
}

void Server::UseRecovery() { impl_->pipeline.recover = true; }

uint64_t Server::BlockingHandOvers() const { return impl_->hand_overs.load(std::memory_order_relaxed); }
uint64_t Server::RefusedRequests() const { return impl_->refused.load(std::memory_order_relaxed); }

RequestTotals Server::Requests() const {
  const Chain& chain = impl_->pipeline.chain;
  RequestTotals totals;
  for (size_t i = 0; i < chain.Size(); ++i) totals.rows.push_back(chain.Label(i));
  totals.rows.push_back("(none)");
  totals.rows.push_back("(unreadable)");
  totals.rows.resize(std::min(totals.rows.size(), RequestTally::kRows));
  totals.counts.resize(totals.rows.size());
  for (const auto& loop : impl_->loops) loop->tally.AddTo(totals.counts, totals.latency, totals.latency_ns, totals.counters);
  return totals;
}

errors::Result<uint16_t> Server::Bind(std::string_view address) {
  auto acceptor = detail::OpenAcceptor(impl_->loops.front()->io, address);
  if (!acceptor) return errors::Fail(acceptor.error());
  uint16_t bound = (*acceptor)->local_endpoint().port();
  impl_->acceptor = std::move(*acceptor);
  return bound;
}

errors::Result<> Server::Serve() {
  if (!impl_->acceptor) return errors::Fail(errors::New("serve: the server is not bound to an address"));
  detail::RaiseOpenFileLimit();
  auto& loops = impl_->loops;
  asio::spawn(
      loops.front()->io, [this](asio::yield_context yield) { impl_->Accept(yield); }, asio::detached);
  for (auto& loop : loops) {
    impl_->keep_running.push_back(asio::make_work_guard(loop->io));
    loop->sweeper.emplace(loop->io);
    loop->Sweep(impl_->stopping);
  }
  if (impl_->stop_grace.count() > 0) impl_->WatchTermSignal();
  std::vector<std::thread> workers;
  for (size_t i = 1; i < loops.size(); ++i) workers.emplace_back([&io = loops[i]->io] { io.run(); });
  loops.front()->io.run();
  for (auto& worker : workers) worker.join();
  return {};
}

errors::Result<> Server::Listen(std::string_view address) {
  if (auto bound = Bind(address); !bound) return errors::Fail(bound.error());
  return Serve();
}

void Server::Stop() { impl_->Stop(); }

void Server::Drain(std::chrono::milliseconds grace) { impl_->Drain(grace); }

// Closes the acceptor and every connection on its own loop; each loop then
// runs out of work, its coroutines having ended, and Serve returns.
void Server::Impl::Stop() {
  if (stopping.exchange(true)) return;
  Impl& impl = *this;
  asio::post(impl.loops.front()->io, [&impl] {
    beast::error_code ignored;
    if (impl.acceptor) impl.acceptor->close(ignored);
    if (impl.term_signal) impl.term_signal->cancel(ignored);
  });
  for (auto& loop : impl.loops) {
    asio::post(loop->io, [&loop = *loop] {
      if (loop.sweeper) loop.sweeper->cancel();
      for (tcp::socket* socket : loop.sockets) {
        beast::error_code ignored;
        socket->shutdown(tcp::socket::shutdown_both, ignored);
        socket->close(ignored);
      }
    });
  }
  for (auto& guard : impl.keep_running) guard.reset();
}

}  // namespace http

#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "lib/http/detail/loop.h"
#include "lib/http/detail/net.h"
#include "lib/http/pipeline.h"
#include "lib/http/server.h"

namespace http {

// What the server's parts share: the request pipeline, the loops, the
// blocking threads, the acceptor and the counts kept across them. Made in
// server.cpp; its functions live with their jobs (acceptor.cpp, session.cpp,
// parking.cpp).
struct Server::Impl {
  Pipeline pipeline;

  // One event loop per I/O thread; the acceptor lives on the first and hands
  // connections to the loops in turn, so no loop is shared between threads.
  std::vector<std::unique_ptr<detail::Loop>> loops;
  std::unique_ptr<asio::thread_pool> blocking_pool;  // Context::Blocking work: database calls
  std::unique_ptr<tcp::acceptor> acceptor;
  std::atomic<size_t> connections{0};
  std::atomic<uint64_t> hand_overs{0};  // Context::Blocking work sent to the blocking threads
  std::atomic<bool> stopping{false};
  std::atomic<uint64_t> refused{0};       // requests that could not be read
  std::atomic<size_t> bodies_held{0};     // bytes of request bodies held now
  std::chrono::milliseconds body_idle;
  std::chrono::milliseconds body_time;
  size_t bodies_held_limit;
  // Set when a graceful stop began: sessions answer their request under way
  // with "Connection: close" and take no next one.
  std::atomic<bool> draining{false};
  std::chrono::seconds stop_grace{0};
  std::optional<asio::signal_set> term_signal;  // with a stop grace, while serving
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;

  explicit Impl(Settings settings);

  void Accept(asio::yield_context yield);
  // Asks every loop in turn to close its connection that has waited longest
  // for a next request; returns how many closed.
  size_t MakeRoom(asio::yield_context yield);
  void StartSession(detail::Loop& loop, tcp::socket socket);
  void RunSession(detail::Loop& loop, tcp::socket socket, asio::yield_context yield);
  // Keeps an idle connection without a session until it is readable.
  void Park(detail::Loop& loop, tcp::socket socket);

  // Graceful stop (graceful_stop.cpp): SIGTERM starts Drain.
  void WatchTermSignal();
  void Drain(std::chrono::milliseconds grace);
  void Stop();
};

}  // namespace http

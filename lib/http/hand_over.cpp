#include "lib/http/detail/session.h"

#include <exception>
#include <memory>

#include "lib/context/context.h"
#include "lib/http/detail/net.h"
#include "lib/http/detail/server_impl.h"

// How a session waits for work that must not hold its I/O thread: blocking
// work on the blocking threads, other work until it wakes the session.
namespace http::detail {
namespace {

// Whether this thread runs a request's blocking work.
thread_local bool on_blocking_thread = false;

}  // namespace

void Session::RunBlocking(void (*fn)(void*), void* arg) {
  // Blocking work that itself asks for blocking work (a page built from
  // several statements) already is where blocking is harmless.
  if (on_blocking_thread) {
    fn(arg);
    return;
  }
  server_.hand_overs.fetch_add(1, std::memory_order_relaxed);
  // The loop keeps running while the work is away, even when stopping.
  auto busy = asio::make_work_guard(socket_.get_executor());
  std::exception_ptr failure;
  asio::async_initiate<asio::yield_context, void()>(
      [&](auto handler) {
        asio::post(*server_.blocking_pool, [&, handler = std::move(handler)]() mutable {
          on_blocking_thread = true;
          try {
            fn(arg);
          } catch (...) {
            failure = std::current_exception();
          }
          on_blocking_thread = false;
          auto executor = asio::get_associated_executor(handler);
          asio::post(executor, std::move(handler));
        });
      },
      yield_);
  if (failure) std::rethrow_exception(failure);
}

void Session::RunAsync(void (*start)(void*, context::Wake), void* arg) {
  if (on_blocking_thread) {  // that thread may wait
    context::WaitBlocking(start, arg);
    return;
  }
  auto busy = asio::make_work_guard(socket_.get_executor());
  std::exception_ptr failure;
  asio::async_initiate<asio::yield_context, void()>(
      [&](auto handler) {
        // Runs after the coroutine is suspended; the handler waits on the
        // heap for the wake, which may come before `start` returns.
        using Handler = decltype(handler);
        auto* waiting = new Handler(std::move(handler));
        context::Wake wake(
            [](void* p) {
              std::unique_ptr<Handler> resume(static_cast<Handler*>(p));
              auto executor = asio::get_associated_executor(*resume);
              asio::post(executor, std::move(*resume));
            },
            waiting);
        try {
          start(arg, wake);
        } catch (...) {
          failure = std::current_exception();
          wake();
        }
      },
      yield_);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace http::detail

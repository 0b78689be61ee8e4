#include "lib/smtp/detail/run_detached.h"

#include <coroutine>
#include <exception>
#include <string>
#include <utility>

namespace smtp::detail {
namespace {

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

void RunDetached(Task<errors::Result<>> exchange, MailLoop::Done done) { Run(std::move(exchange), std::move(done)); }

}  // namespace smtp::detail

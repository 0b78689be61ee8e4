#pragma once

#include <coroutine>
#include <memory>

#include "lib/smtp/detail/net.h"

namespace smtp::detail {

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

}  // namespace smtp::detail

#pragma once

#include <coroutine>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

#include "lib/smtp/detail/net.h"
#include "lib/smtp/detail/wakeup.h"

namespace smtp::detail {

// A lookup that hangs outlives its send (see Resolve), so under a flood of
// sends to a dead resolver their threads would pile up: this many run at
// once for a loop, and the sends beyond them wait their turn, each within
// its connect limit.
constexpr int kMaxLookupsInFlight = 8;

// The lookup threads of one loop and the sends waiting for one to end.
// Shared with the threads, which may outlive the loop.
struct LookupGate {
  std::mutex mutex;
  int inFlight = 0;
  std::list<std::shared_ptr<Wakeup>> waiting;

  // With the lock held: the place goes to the longest waiting send, if any.
  void Release();
};

// One place among the lookup threads, held until dropped.
class LookupPlace {
 public:
  explicit LookupPlace(std::shared_ptr<LookupGate> gate) : gate_(std::move(gate)) {}
  LookupPlace(LookupPlace&&) noexcept = default;
  LookupPlace& operator=(LookupPlace&&) = delete;
  ~LookupPlace();

 private:
  std::shared_ptr<LookupGate> gate_;
};

// co_await: true once a place among the lookup threads is taken, false when
// the deadline comes first.
class EnterGate {
 public:
  EnterGate(asio::io_context& io, std::shared_ptr<LookupGate> gate, Clock::time_point deadline)
      : io_(io), gate_(std::move(gate)), deadline_(deadline) {}

  bool await_ready();
  bool await_suspend(std::coroutine_handle<> waiting);
  bool await_resume();

 private:
  bool TakeFree();

  asio::io_context& io_;
  std::shared_ptr<LookupGate> gate_;
  Clock::time_point deadline_;
  std::shared_ptr<Wakeup> wakeup_;
  std::list<std::shared_ptr<Wakeup>>::iterator queued_;
  bool entered_ = false;
};

}  // namespace smtp::detail

#pragma once

#include <type_traits>
#include <utility>

namespace context {

// Tells a waiting context that the work it waits for is over. Call it once,
// from any thread; it may be copied, but only one copy may be called.
class Wake {
 public:
  Wake(void (*fn)(void*), void* arg) : fn_(fn), arg_(arg) {}
  void operator()() const { fn_(arg_); }

 private:
  void (*fn_)(void*);
  void* arg_;
};

// The request's context as the blocking layers (database, mail) see it: the
// place where a call that may wait on the network is run. Inside the HTTP
// server it keeps the I/O threads free: blocking work moves to a thread pool
// and the request is suspended until it is done, so a slow database never
// stalls other connections, and asynchronous work (a mail exchange on an
// event loop of its own) suspends the request without holding any thread.
class Context {
 public:
  // Runs `work` to completion where blocking is harmless; returns after it.
  template <class F>
  void Blocking(F&& work) const {
    using Fn = std::remove_reference_t<F>;
    RunBlocking([](void* p) { (*static_cast<Fn*>(p))(); }, const_cast<void*>(static_cast<const void*>(&work)));
  }

  // Calls `start(wake)`, which begins asynchronous work that calls `wake()`
  // once when it is over, and returns after that call. Whatever the work
  // writes before calling `wake` is seen here afterwards. A `start` that
  // throws must not call `wake`, then or later; its exception goes on from
  // here.
  template <class F>
  void Await(F&& start) const {
    using Fn = std::remove_reference_t<F>;
    RunAsync([](void* p, Wake wake) { (*static_cast<Fn*>(p))(wake); },
             const_cast<void*>(static_cast<const void*>(&start)));
  }

 protected:
  ~Context() = default;
  virtual void RunBlocking(void (*fn)(void*), void* arg) const = 0;
  // Blocks the calling thread until the work is over; a context that can
  // suspend its caller instead overrides this.
  virtual void RunAsync(void (*start)(void*, Wake), void* arg) const;
};

// A context that runs blocking work on the calling thread: for start-up,
// tools and tests, where nothing else waits on that thread.
const Context& Background();

// Calls `start(wake)` and blocks the calling thread until `wake` is called:
// how a context awaits where blocking is harmless.
void WaitBlocking(void (*start)(void*, Wake), void* arg);

}  // namespace context

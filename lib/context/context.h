#pragma once

#include <type_traits>
#include <utility>

namespace context {

// The request's context as the blocking layers (database, mail) see it: the
// place where a call that may wait on the network is run. Inside the HTTP
// server it moves the work off the I/O threads and suspends the request until
// the work is done, so a slow database never stalls other connections.
class Context {
 public:
  // Runs `work` to completion where blocking is harmless; returns after it.
  template <class F>
  void Blocking(F&& work) const {
    using Fn = std::remove_reference_t<F>;
    RunBlocking([](void* p) { (*static_cast<Fn*>(p))(); }, const_cast<void*>(static_cast<const void*>(&work)));
  }

 protected:
  ~Context() = default;
  virtual void RunBlocking(void (*fn)(void*), void* arg) const = 0;
};

// A context that runs blocking work on the calling thread: for start-up,
// tools and tests, where nothing else waits on that thread.
const Context& Background();

}  // namespace context

#pragma once

#include <type_traits>
#include <utility>

namespace context {

// Where blocking work waits. Quick work (a database call) and slow work that
// may wait long on a remote peer (a mail exchange with its time limits) have
// threads of their own, so a burst of slow work never delays quick work.
enum class Lane { Quick, Slow };

// The request's context as the blocking layers (database, mail) see it: the
// place where a call that may wait on the network is run. Inside the HTTP
// server it moves the work off the I/O threads and suspends the request until
// the work is done, so a slow database never stalls other connections.
class Context {
 public:
  // Runs `work` to completion where blocking is harmless; returns after it.
  template <class F>
  void Blocking(F&& work) const {
    Blocking(Lane::Quick, std::forward<F>(work));
  }
  template <class F>
  void Blocking(Lane lane, F&& work) const {
    using Fn = std::remove_reference_t<F>;
    RunBlocking(lane, [](void* p) { (*static_cast<Fn*>(p))(); },
                const_cast<void*>(static_cast<const void*>(&work)));
  }

 protected:
  ~Context() = default;
  virtual void RunBlocking(Lane lane, void (*fn)(void*), void* arg) const = 0;
};

// A context that runs blocking work on the calling thread: for start-up,
// tools and tests, where nothing else waits on that thread.
const Context& Background();

}  // namespace context

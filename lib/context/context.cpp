#include "lib/context/context.h"

#include <condition_variable>
#include <mutex>

namespace context {
namespace {

class InlineContext final : public Context {
 protected:
  void RunBlocking(void (*fn)(void*), void* arg) const override { fn(arg); }
};

}  // namespace

void WaitBlocking(void (*start)(void*, Wake), void* arg) {
  struct Waiting {
    std::mutex mutex;
    std::condition_variable over;
    bool done = false;
  } waiting;
  start(arg, Wake(
                 [](void* p) {
                   auto& w = *static_cast<Waiting*>(p);
                   // Notified under the lock: the waiter cannot return and
                   // destroy `w` before this call is done with it.
                   std::lock_guard lock(w.mutex);
                   w.done = true;
                   w.over.notify_one();
                 },
                 &waiting));
  std::unique_lock lock(waiting.mutex);
  waiting.over.wait(lock, [&] { return waiting.done; });
}

void Context::RunAsync(void (*start)(void*, Wake), void* arg) const { WaitBlocking(start, arg); }

const Context& Background() {
  static const InlineContext background;
  return background;
}

}  // namespace context

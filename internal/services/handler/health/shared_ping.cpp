#include "internal/services/handler/health/shared_ping.h"

namespace handler {

errors::Result<> SharedPing::Ping(const context::Context& ctx) {
  std::unique_lock lock(mutex_);
  if (out_) {
    errors::Result<> answer;
    // Runs once this request is suspended; the lock goes with the wait on
    // the list, so the answer cannot come in between.
    ctx.Await([&](context::Wake wake) {
      waiting_.push_back({wake, &answer});
      lock.unlock();
    });
    return answer;
  }
  out_ = true;
  lock.unlock();
  errors::Result<> answer = errors::Fail(errors::New("the ping did not finish"));
  try {
    answer = database_->Ping(ctx);
  } catch (...) {
    Answer(answer);  // no one may wait for ever
    throw;
  }
  Answer(answer);
  return answer;
}

void SharedPing::Answer(const errors::Result<>& answer) {
  std::vector<Waiter> waiting;
  {
    std::lock_guard lock(mutex_);
    out_ = false;
    waiting.swap(waiting_);
  }
  for (const Waiter& waiter : waiting) {
    *waiter.answer = answer;
    waiter.wake();
  }
}

}  // namespace handler

#include "lib/http/detail/loop.h"

#include <malloc.h>

namespace http::detail {

void Loop::StartWaiting(Waiting& connection) {
  connection.wait = ++waits;
  connection.parking = false;
  waiting.push_back(connection);
}

void Loop::Sweep(const std::atomic<bool>& stopping) {
  sweeper->expires_after(kIdleSweep);
  sweeper->async_wait([this, &stopping](const beast::error_code& ec) {
    if (ec || stopping.load()) return;
    SweepIdle();
    ReturnFreedMemory();
    Sweep(stopping);
  });
}

void Loop::SweepIdle() {
  for (Waiting& connection : waiting) {
    if (connection.wait > swept) break;
    if (connection.parking || connection.HoldsPartOfRequest()) continue;
    connection.parking = true;
    beast::error_code ignored;
    connection.socket->cancel(ignored);
  }
  swept = waits;
}

// Sessions that ended or parked freed their buffers, but glibc keeps freed
// memory between live blocks (and in each thread's arena) rather than give
// it back; after a flood of connections that is most of the process. Trimming
// once a sweep, and only after sessions went, hands it back at little cost.
void Loop::ReturnFreedMemory() {
  if (sessions_gone == sessions_gone_at_trim) return;
  sessions_gone_at_trim = sessions_gone;
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // (Under a sanitizer the allocator is the sanitizer's: glibc's trim of
  // arenas it never filled crashed the process.)
  malloc_trim(0);
#endif
}

Loop::Pick Loop::LongestWaiting() {
  while (!waiting.empty()) {
    const Waiting& oldest = waiting.front();
    if (oldest.NothingReceived()) return {&oldest, oldest.wait};
    waiting.pop_front();
  }
  return {};
}

bool Loop::Close(Pick pick) {
  if (waiting.empty() || &waiting.front() != pick.connection || pick.connection->wait != pick.wait ||
      !pick.connection->NothingReceived()) {
    return false;
  }
  Waiting& chosen = waiting.front();
  waiting.pop_front();
  beast::error_code ignored;
  chosen.socket->close(ignored);
  return true;
}

}  // namespace http::detail

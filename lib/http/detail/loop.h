#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <optional>

#include "lib/http/detail/net.h"
#include "lib/http/detail/stack_pool.h"
#include "lib/http/detail/waiting.h"
#include "lib/http/request_tally.h"
#include "lib/http/server.h"

namespace http::detail {

// One I/O thread's event loop with the connections that live on it.
struct Loop {
  // Declared before the loop so that coroutines destroyed with the loop
  // still have their pool to return stacks to.
  StackPool stacks{kCoroutineStack};
  asio::io_context io{1};
  // Its open connections, and those of them waiting for a request; touched
  // only on its thread.
  std::list<tcp::socket*> sockets;
  WaitingList waiting;
  uint64_t waits = 0;
  uint64_t swept = 0;  // the waits begun before the last sweep
  uint64_t sessions_gone = 0, sessions_gone_at_trim = 0;
  std::optional<asio::steady_timer> sweeper;
  RequestTally tally;  // the requests answered on this loop

  void StartWaiting(Waiting& connection);

  // Sweeps the idle connections and returns freed memory every kIdleSweep
  // until the sweeper is cancelled or the server stops.
  void Sweep(const std::atomic<bool>& stopping);
  // Asks the sessions that have waited since before the last sweep, a
  // whole sweep period at least, with nothing of a next request in hand,
  // to give up their stack and buffers: their read is cancelled, and a
  // session that still holds nothing then parks its connection. One that
  // holds part of a request keeps reading it, however slowly it comes.
  void SweepIdle();
  void ReturnFreedMemory();

  struct Pick {
    const Waiting* connection = nullptr;
    uint64_t wait = 0;
  };
  // The connection that has waited longest without a byte of its next
  // request received. Those found holding part of one are not waiting and
  // leave the list.
  Pick LongestWaiting();
  // Closes the picked connection if it is still in the same wait with
  // nothing received. Nothing can have joined the list ahead of it, so it
  // is still there only as the front.
  bool Close(Pick pick);
};

}  // namespace http::detail

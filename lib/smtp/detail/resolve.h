#pragma once

#include <vector>

#include "lib/errors/error.h"
#include "lib/smtp/address.h"
#include "lib/smtp/detail/net.h"
#include "lib/smtp/smtp.h"
#include "lib/smtp/task.h"

namespace smtp::detail {

// The server's addresses: at once for an IP address and a port in digits,
// otherwise by a lookup on a thread of its own among the loop's lookup
// threads. `timedOut` is the error for a lookup, or a wait for a place among
// those threads, that is not done by the deadline.
Task<errors::Result<std::vector<tcp::endpoint>>> Resolve(Loop& loop, HostPort server, Clock::time_point deadline,
                                                         errors::Error timedOut);

}  // namespace smtp::detail

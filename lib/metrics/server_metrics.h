#pragma once

#include "lib/http/request_tally.h"
#include "lib/metrics/exposition.h"

namespace metrics {

// The families of the HTTP server's request counts: requests by route (the
// chain entry that answered) and status, and the latency histogram.
void AppendRequests(Exposition& out, const http::RequestTotals& totals);

// The process's resident memory and CPU time, read from /proc now.
void AppendProcess(Exposition& out);

}  // namespace metrics

#pragma once

#include <cstddef>

namespace telemetry {

// The blog's own counters on each I/O thread's request tally
// (http::Context::Count), summed when the metrics are read.
enum Counter : std::size_t {
  kCacheHits,    // public pages served from the page cache
  kCacheMisses,  // public pages whose data had to be read from the database
  kReportsCounted,  // error reports only counted, past the mail limits
};

}  // namespace telemetry

#pragma once

#include <cstddef>

namespace cache_test {

// The process's resident memory now, as the kernel finds it in the page
// tables (smaps_rollup): exact, unlike the counters of /proc/self/statm,
// which other CPUs update in batches.
std::size_t ResidentBytes();

}  // namespace cache_test

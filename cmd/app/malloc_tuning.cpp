/*
 * Makes two mallopt calls on glibc; setting the mapping threshold at all also stops glibc from
 * adjusting it.
 */
#include "cmd/app/malloc_tuning.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>

void TuneMalloc() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  cpu_set_t set;
  const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  mallopt(M_ARENA_MAX, std::max(1, cores));
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

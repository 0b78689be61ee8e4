/*
 * Caps glibc's malloc arenas at the cores in the process's affinity mask, or at one if that can't
 * be read.
 */
#include "cmd/app/malloc_arenas.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>

void LimitMallocArenas() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  cpu_set_t set;
  const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  mallopt(M_ARENA_MAX, std::max(1, cores));
#endif
}

#include "internal/services/cache/freed_memory.h"

#include <cstdlib>  // defines __GLIBC__ (by <features.h>) for the test below

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace cache {

void ReturnFreedMemory() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // (Under a sanitizer the allocator is the sanitizer's: glibc's trim of
  // arenas it never filled crashed the process.)
  malloc_trim(0);
#endif
}

}  // namespace cache

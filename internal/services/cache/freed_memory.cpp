#include "internal/services/cache/freed_memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace cache {

void ReturnFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace cache

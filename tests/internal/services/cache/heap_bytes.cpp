// Counts what operator new hands out, so that tests can weigh the memory a
// structure holds and count the blocks an operation asks for. The
// allocator's own figures are no use for this: blocks in its per-thread
// caches count as in use.
#include "tests/internal/services/cache/heap_bytes.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kHeaderBytes = sizeof(std::size_t);
std::atomic<std::size_t> in_use{0};
std::atomic<std::size_t> allocations{0};

void* Allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  in_use.fetch_add(malloc_usable_size(p) + kHeaderBytes, std::memory_order_relaxed);
  allocations.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  in_use.fetch_sub(malloc_usable_size(p) + kHeaderBytes, std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace cache_test {

std::size_t HeapInUse() { return in_use.load(); }

std::size_t Allocations() { return allocations.load(); }

}  // namespace cache_test

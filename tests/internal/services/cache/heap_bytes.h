#pragma once

#include <cstddef>

namespace cache_test {

// Bytes the program holds through operator new right now, with the
// allocator's header of each block.
std::size_t HeapInUse();

// Blocks handed out through operator new so far.
std::size_t Allocations();

}  // namespace cache_test

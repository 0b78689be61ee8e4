#pragma once

#include <cstddef>

namespace cache_test {

// Bytes the program holds through operator new right now, with the
// allocator's header of each block.
std::size_t HeapInUse();

}  // namespace cache_test

#pragma once

namespace cache {

// Hands the pages that freed heap blocks left wholly unused back to the
// system. Worth it after many blocks were freed at once: glibc keeps them
// otherwise, scattered over each thread's arena, and a cache filled anew
// afterwards lands in part on fresh pages, so resident memory creeps.
void ReturnFreedMemory();

}  // namespace cache

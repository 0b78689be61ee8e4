#pragma once

// Tunes glibc's malloc for a long-running server; call before any thread
// starts. Does nothing under a sanitizer, whose allocator is its own.
//
// Arenas: one per core the process may run on. By default every thread that
// allocates may get an arena of its own, up to eight per core, and each keeps
// what its threads freed: after a flood of cache misses the blocking
// threads' arenas held a quarter of the process.
//
// Mapped blocks: blocks of 1 MiB and more (request bodies of uploads, a
// picture's pixels) are mapped apart and unmapped when freed. Left to itself,
// glibc raises that bound after each such free, up to 32 MiB, and then keeps
// them in the top of each thread's arena, which no trim hands back.
void TuneMalloc();

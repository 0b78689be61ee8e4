#pragma once

// Bounds glibc's malloc arenas to one per core the process may run on. By
// default every thread that allocates may get an arena of its own, up to
// eight per core, and each keeps what its threads freed: after a flood of
// cache misses the blocking threads' arenas held a quarter of the process.
// Call before any thread starts.
void LimitMallocArenas();

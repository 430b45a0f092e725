#pragma once

#include <malloc.h>

namespace tamb {

// A decision pass over many records allocates and frees the same few large buffers every time.
// With glibc's defaults the freed top of the heap goes back to the kernel after each pass and is
// faulted in again by the next (about one brk per pass), which costs several times the pass's own
// work. Setting either threshold stops glibc from raising both as it goes, so both are set: the
// pass's buffers stay on the heap (below the mmap threshold, not mapped and unmapped each time), and
// the heap keeps up to the trim threshold of free memory at its top. Call once at start-up.
inline void tuneAllocatorForRepeatedPasses()
{
    constexpr int mmapThreshold = 4 * 1024 * 1024;
    constexpr int trimThreshold = 16 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, mmapThreshold);
    mallopt(M_TRIM_THRESHOLD, trimThreshold);
}

} // namespace tamb

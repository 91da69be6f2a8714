// Working memory with its pages present from the start (see chd_memory.h).
#include "host/disc/chd/chd_memory.h"

#include <sys/mman.h>

#include <cstdlib>

// Hands out zeroed blocks by one of two routes, a populated mapping for small sizes or calloc, and
// picks the matching release by the same size test, so a block must be freed with the size it was
// allocated with.
void *chd_alloc_present(size_t bytes)
{
#if defined(MAP_POPULATE)
    if (bytes > 0 && bytes <= kChdPresentMax) {
        void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        return memory == MAP_FAILED ? nullptr : memory;
    }
#endif
    // calloc may answer a size of zero with null, which would look like a failure, so one byte is
    // asked for.
    return std::calloc(1, bytes ? bytes : 1);
}

void chd_free_present(void *memory, size_t bytes)
{
    if (!memory) return;
#if defined(MAP_POPULATE)
    if (bytes > 0 && bytes <= kChdPresentMax) {
        munmap(memory, bytes);
        return;
    }
#endif
    std::free(memory);
}

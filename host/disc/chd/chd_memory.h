// Working memory of disc images that is certain to be used: its pages are
// made present when it is allocated, in one system call, instead of one page
// fault for each page on first touch (a fault costs far more than a page of
// reading, and opening an image touches tens of pages).
#pragma once

#include <cstddef>

/// `bytes` of zeroed memory, its pages present when that is cheap (blocks up
/// to kChdPresentMax bytes); null when out of memory. Any thread.
void *chd_alloc_present(size_t bytes);
/// Frees memory from chd_alloc_present given the same size; safe with null.
void chd_free_present(void *memory, size_t bytes);

/// Larger blocks are allocated as usual: a hunk size or map that large is
/// rare, and may come from a hostile header.
enum : size_t { kChdPresentMax = size_t(1) << 20 };

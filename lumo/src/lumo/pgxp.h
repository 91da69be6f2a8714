// PGXP: precise (float) vertices carried beside the packed screen coordinates.
#pragma once

#include <cstdint>

/// Carries the precise vertex of the screen word at `src` to the queue slot
/// `dst` (word value `sxy`) and pins it there. Called by the GPU packet queue
/// for every word it copies. Game thread.
void Lumo_GteCopyQueuedPgxpSxy(const void *src, void *dst, int32_t sxy);

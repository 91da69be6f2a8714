// The video side of VSync: flush, present and pace one frame.
#pragma once

/// mode 0: flush, present and pace one frame (advances the vblank counter);
/// mode 1: time since the last presented frame in 64 us units (16 bits);
/// mode < 0: the vblank counter. Game thread only.
int Lumo_VideoVSync(int mode);

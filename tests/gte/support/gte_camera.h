// Shared set-up of the GTE tests: a cleared register file and a simple camera.
#pragma once

#include <cstdint>

/// Clears the registers, runs InitGeom, offset (160, 120), identity rotation, TR (0, 0, 1000).
void TestGte_LoadCamera(void);

/// Packs a screen point as the registers do.
inline int32_t TestGte_Pack(int x, int y)
{
    return (int32_t)((uint32_t)(uint16_t)y << 16 | (uint16_t)x);
}

// The platform renderer's HD sprite atlases, background interpolation pairs
// and atlas switch as the field background uses them. Game thread.
#pragma once

#include <cstdint>

/// Loads an image file as the sprite atlas of `key`; 1 on success or when
/// already loaded, else 0.
int Lumo_GpuLoadSpriteAtlas(uint64_t key, const char *path);
/// Following 16x16 sprites take their texels from cell `cell` (mode in bits
/// 22-23) of atlas `key`; an unknown key selects none.
void Lumo_GpuSelectSpriteAtlas(uint64_t key, uint32_t cell);
/// Drops every loaded atlas after the GPU is idle.
void Lumo_GpuResetSpriteAtlases(void);
/// 1 while HD sprite atlases are in use.
int Lumo_GpuGetSpriteAtlasesEnabled(void);
/// Registers (or keeps) the two draw-slot copies of a background packet word
/// as an interpolation pair.
void Lumo_GpuRegisterInterpolationBackgroundPair(const void *a, const void *b);
void Lumo_GpuEnsureInterpolationBackgroundPair(const void *a, const void *b);
/// Forgets the interpolation pair states (scene start).
void Lumo_GpuResetInterpolation(void);

/// The last calls the stand-in saw, and its answers (0 by default, as the
/// software renderer answers), for tests.
struct GpuHdStandinLog {
    uint64_t selected_key;
    uint32_t selected_cell;
    int loads, resets, pairs;
    int load_answer, enabled_answer;
};
extern GpuHdStandinLog g_GpuHdStandinLog;

// The platform renderer's HD sprite atlases, background interpolation pairs
// and atlas switch as the field background uses them, through one table so
// tests can watch the calls and answer as a GPU run would. Game thread.
#pragma once

#include <cstdint>

struct GpuHdServices {
    int (*load_atlas)(uint64_t key, const char *path);
    void (*select_atlas)(uint64_t key, uint32_t cell);
    void (*reset_atlases)(void);
    int (*atlases_enabled)(void);
    void (*register_pair)(const void *a, const void *b);
    void (*ensure_pair)(const void *a, const void *b);
    void (*reset_interpolation)(void);
};

/// Starts out as the platform's own functions.
extern GpuHdServices g_GpuHdServices;

// The GPU library's driver table: the library reaches the packet queue and
// the display only through these slots, which GPU_cw fills.
#pragma once

#include "lumo/libgpu.h"

#include <cstdint>

typedef int (*GpuDriverFn)(void *param, uintptr_t extra);

struct GpuDriverTable {
    const char *name;
    int (*addque)(GpuDriverFn fn, void *param, uintptr_t size);
    int (*addque2)(GpuDriverFn fn, void *param, uintptr_t size, uintptr_t extra);
    int (*clr)(void *rect, uintptr_t colour);
    void (*ctl)(uint32_t word);
    int (*cwb)(const void *words, int count);
    int (*cwc)(void *packet, uintptr_t unused);
    int (*drs)(void *rect, uintptr_t out);
    int (*dws)(void *rect, uintptr_t pixels);
    int (*exeque)(void);
    int (*getctl)(int);
    int (*otc)(PrimTag *table, int count);
    int (*param)(int);
    int (*reset)(int);
    int (*status)(void);
    int (*sync)(int mode);
};

extern GpuDriverTable gpucb;

/// Fills every slot with Lumo's queue operations.
void GPU_cw(GpuDriverTable *table);
